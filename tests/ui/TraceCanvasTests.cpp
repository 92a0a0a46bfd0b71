#include "stageview/TraceCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The hand-drawn traces of the stage view: areas as their geometry gives them, lines where they
// run, dashes where the pattern puts them, nothing outside the clip.
namespace
{
constexpr int width = 64, height = 40;

juce::Image black()
{
    juce::Image image (juce::Image::RGB, width, height, true);
    return image;
}

// The white laid over each pixel, 0 to 1.
float whiteAt (const TraceCanvas& canvas, int x, int y)
{
    return canvas.image().getPixelAt (x, y).getFloatRed();
}

float whiteIn (const TraceCanvas& canvas, juce::Rectangle<int> area)
{
    auto sum = 0.0f;

    for (auto y = area.getY(); y < area.getBottom(); ++y)
        for (auto x = area.getX(); x < area.getRight(); ++x)
            sum += whiteAt (canvas, x, y);

    return sum;
}
} // namespace

// The white a fill lays down adds up to the area between the line and the level, whichever side
// the line runs and however steep, to within the 8-bit steps of its edge pixels.
TEST (TraceCanvas, AFillCoversTheAreaBetweenTheLineAndTheLevel)
{
    struct Case
    {
        const char* name;
        TraceCanvas::Line line;
        float level, area;
    };

    const Case cases[] {
        { "flat above", { { 4.0f, 10.3f }, { 60.0f, 10.3f } }, 30.0f, 56.0f * 19.7f },
        { "slope above", { { 0.0f, 5.0f }, { 64.0f, 25.0f } }, 30.0f, 64.0f * 15.0f },
        { "steep below", { { 10.0f, 36.0f }, { 12.0f, 2.5f }, { 40.0f, 30.0f } }, 20.0f, 0.0f },
        { "crossing", { { 0.0f, 10.0f }, { 64.0f, 30.0f } }, 20.0f, 2.0f * 0.5f * 32.0f * 10.0f },
        { "fractional level", { { 0.0f, 2.25f }, { 64.0f, 2.25f } }, 17.6f, 64.0f * 15.35f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto expected = c.area;

        // The polyline's area by the trapezoid rule, taken apart at the level.
        if (expected == 0.0f)
        {
            for (size_t i = 0; i + 1 < c.line.size(); ++i)
            {
                const auto a = c.line[i], b = c.line[i + 1];
                const auto steps = 1000;

                for (int k = 0; k < steps; ++k)
                {
                    const auto t = ((float) k + 0.5f) / (float) steps;
                    expected += std::abs (a.y + t * (b.y - a.y) - c.level) * (b.x - a.x) / (float) steps;
                }
            }
        }

        TraceCanvas canvas;
        canvas.start (black(), { 0, 0, width, height });
        canvas.fillToLevel (c.line, c.level, juce::Colours::white);
        EXPECT_NEAR (whiteIn (canvas, { 0, 0, width, height }), expected, 0.01f * expected + 2.0f);
    }
}

// The still picture is copied in whatever kind of image it comes.
TEST (TraceCanvas, StartsFromACopyOfThePicture)
{
    for (const auto format : { juce::Image::RGB, juce::Image::ARGB })
    {
        juce::Image picture (format, width, height, true);
        picture.clear ({ 5, 5, 20, 10 }, juce::Colours::orange);
        TraceCanvas canvas;
        canvas.start (picture, { 0, 0, width, height });
        EXPECT_EQ (canvas.image().getPixelAt (10, 10), juce::Colours::orange) << (int) format;
        EXPECT_EQ (canvas.image().getPixelAt (40, 30), juce::Colours::black) << (int) format;
    }
}

TEST (TraceCanvas, NothingIsDrawnOutsideTheClipOrForALineThatIsNotANumber)
{
    TraceCanvas canvas;
    const juce::Rectangle<int> clip { 8, 6, 40, 20 };
    canvas.start (black(), clip);
    canvas.fillToLevel ({ { -10.0f, -5.0f }, { 80.0f, 50.0f } }, 60.0f, juce::Colours::white);
    canvas.stroke ({ { -10.0f, 2.0f }, { 80.0f, 38.0f } }, 3.0f, juce::Colours::white, 2.0f, 2.0f);
    canvas.fillBand (-4.0f, 50.0f, juce::Colours::white);

    EXPECT_EQ (whiteIn (canvas, clip), (float) clip.getWidth() * (float) clip.getHeight());
    EXPECT_EQ (whiteIn (canvas, { 0, 0, width, height }), whiteIn (canvas, clip));

    TraceCanvas other;
    other.start (black(), { 0, 0, width, height });
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    other.fillToLevel ({ { 0.0f, 5.0f }, { 30.0f, nan }, { 64.0f, 5.0f } }, 30.0f, juce::Colours::white);
    other.stroke ({ { 0.0f, 5.0f }, { nan, 8.0f } }, 2.0f, juce::Colours::white);
    other.fillBand (nan, 20.0f, juce::Colours::white);
    EXPECT_EQ (whiteIn (other, { 0, 0, width, height }), 0.0f);
}

// A line 1 px thick through the middle of a pixel row fills that row; 1.5 px thick it lays a
// quarter on each neighbour. Its colour goes over what is there as JUCE's renderer lays it.
TEST (TraceCanvas, AStrokeCoversItsThicknessAcrossTheLine)
{
    for (const auto& [thickness, neighbour] : { std::pair { 1.0f, 0.0f }, std::pair { 1.5f, 0.25f } })
    {
        TraceCanvas canvas;
        canvas.start (black(), { 0, 0, width, height });
        canvas.stroke ({ { -5.0f, 20.5f }, { 70.0f, 20.5f } }, thickness, juce::Colours::white);

        for (const auto x : { 0, 31, 63 })
        {
            EXPECT_NEAR (whiteAt (canvas, x, 20), 1.0f, 0.005f) << thickness;
            EXPECT_NEAR (whiteAt (canvas, x, 19), neighbour, 0.01f) << thickness;
            EXPECT_NEAR (whiteAt (canvas, x, 21), neighbour, 0.01f) << thickness;
            EXPECT_EQ (whiteAt (canvas, x, 18), 0.0f);
        }
    }

    // Half-transparent red over grey: the premultiplied colour plus what is kept of the grey.
    juce::Image grey (juce::Image::RGB, width, height, true);
    grey.clear (grey.getBounds(), juce::Colour (0xff808080));
    TraceCanvas canvas;
    canvas.start (grey, { 0, 0, width, height });
    canvas.stroke ({ { 0.0f, 10.5f }, { 64.0f, 10.5f } }, 1.0f, juce::Colour (0x80ff0000));
    auto expected = juce::PixelRGB();
    expected.set (juce::Colour (0xff808080).getPixelARGB());
    expected.blend (juce::Colour (0x80ff0000).getPixelARGB());
    EXPECT_EQ (canvas.image().getPixelAt (30, 10), juce::Colour (expected.getRed(), expected.getGreen(), expected.getBlue()));
}

// Dashes 4 on and 3 off from the line's start: along a level line, columns 0-3 lit, 4-6 dark,
// 7-10 lit, and so on.
TEST (TraceCanvas, DashesFollowThePatternFromTheLinesStart)
{
    TraceCanvas canvas;
    canvas.start (black(), { 0, 0, width, height });
    canvas.stroke ({ { 0.0f, 10.5f }, { 64.0f, 10.5f } }, 1.0f, juce::Colours::white, 4.0f, 3.0f);

    for (int x = 0; x < 56; ++x)
        EXPECT_NEAR (whiteAt (canvas, x, 10), x % 7 < 4 ? 1.0f : 0.0f, 0.01f) << x;
}
