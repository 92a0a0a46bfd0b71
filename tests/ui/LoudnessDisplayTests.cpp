#include "components/LoudnessUI.h"
#include "kit/Palettes.h"

#include "GuiHarness.h"

#include <cmath>
#include <limits>
#include <map>

namespace
{
namespace colours = qvl::style::colours;

// At 132 x 144 the ladder runs from y 136 up over 108 pixels in 17 segments, from x 18, 12 wide.
constexpr int width = 132, height = 144;
constexpr float ladderBottom = 136.0f, ladderHeight = 108.0f;
constexpr int ladderX = 18;

juce::Point<int> segmentCentre (int i)
{
    const auto pitch = ladderHeight / 17.0f;
    const auto top = ladderBottom - (float) i * pitch + 1.0f;
    return { ladderX + 6, (int) std::floor (top + (pitch - 2.0f) / 2.0f) };
}

juce::Image rendered (float level, float target)
{
    LoudnessUI::Display display;
    display.level = level;
    display.target = target;
    return uitest::render (display, width, height);
}
} // namespace

// Segment i stands for 2i - 40 LUFS and lights when the level reaches 1 LU below it; lit segments
// are green below the target's zone, in the accent from 1 LU below to 2 LU above the target, red
// above that.
TEST (LoudnessDisplay, SegmentsLightAroundTheLevelInTheTargetsZones)
{
    const auto accent = LoudnessUI::colour, unlit = LoudnessUI::Display::unlit;

    struct Case
    {
        float level, target;
        std::map<int, juce::Colour> segments;
    };

    const Case cases[] {
        { -100.0f, -16.0f, { { 1, unlit }, { 17, unlit } } },
        { -39.0f, -16.0f, { { 1, colours::meterGreen }, { 2, unlit } } },
        { -20.0f, -16.0f, { { 1, colours::meterGreen }, { 10, colours::meterGreen }, { 11, unlit }, { 12, unlit } } },
        { -15.0f, -16.0f, { { 11, colours::meterGreen }, { 12, accent }, { 13, accent }, { 14, unlit } } },
        { -6.0f, -16.0f, { { 11, colours::meterGreen }, { 12, accent }, { 13, accent }, { 14, colours::meterRed }, { 17, colours::meterRed } } },
        { -6.0f, -15.0f, { { 11, colours::meterGreen }, { 12, accent }, { 13, accent }, { 14, colours::meterRed } } },
        { -6.0f, -23.0f, { { 7, colours::meterGreen }, { 8, accent }, { 9, accent }, { 10, colours::meterRed } } },
    };

    for (const auto& c : cases)
    {
        const auto image = rendered (c.level, c.target);

        for (const auto& [i, colour] : c.segments)
        {
            SCOPED_TRACE ("level " + juce::String (c.level).toStdString() + ", target " + juce::String (c.target).toStdString()
                          + ", segment " + std::to_string (i));
            EXPECT_EQ (LoudnessUI::Display::segmentColour (i, c.level, c.target), colour);
            const auto at = segmentCentre (i);
            EXPECT_TRUE (uitest::hasColourAt (image, at.x, at.y, colour, 3));
        }
    }
}

// The mark sits left of the ladder, at the target's height; targets below -40 sit at the bottom.
TEST (LoudnessDisplay, TargetMarkStandsAtTheTargetsHeight)
{
    for (const auto target : { -6.0f, -16.0f, -23.0f, -36.0f, -50.0f })
    {
        SCOPED_TRACE (target);
        const auto fraction = target < -40.0f ? 0.0f : (target + 40.0f) / 34.0f;
        const auto y = ladderBottom - fraction * ladderHeight;
        const auto image = rendered (-100.0f, target);

        // Left of the ladder only the mark's bar is drawn, from y - 1 to y + 1: the pixel row wholly
        // inside it is the accent, rows further off are not.
        const auto row = (int) std::ceil (y - 1.0f);
        EXPECT_TRUE (uitest::hasColourAt (image, ladderX - 2, row, LoudnessUI::colour, 2));
        EXPECT_FALSE (uitest::hasColourAt (image, ladderX - 2, row + 3, LoudnessUI::colour, 40));
        EXPECT_FALSE (uitest::hasColourAt (image, ladderX - 2, row - 3, LoudnessUI::colour, 40));
    }
}

TEST (LoudnessDisplay, NumberTextAndColour)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        float number, target;
        const char* text;
        juce::Colour colour;
    };

    const Case cases[] {
        { -100.0f, -16.0f, "--.-", colours::faint },
        { -99.0f, -16.0f, "--.-", colours::faint },
        { -98.9f, -16.0f, "-98.9", colours::text },
        { nan, -16.0f, "--.-", colours::faint },
        { -inf, -16.0f, "--.-", colours::faint },
        { inf, -16.0f, "--.-", colours::faint },
        { -17.0f, -16.0f, "-17.0", LoudnessUI::colour },
        { -15.0f, -16.0f, "-15.0", LoudnessUI::colour },
        { -17.2f, -16.0f, "-17.2", colours::text },
        { -14.04f, -14.0f, "-14.0", LoudnessUI::colour },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (LoudnessUI::Display::numberText (c.number), c.text);
        EXPECT_EQ (LoudnessUI::Display::numberColour (c.number, c.target), c.colour);
    }
}
