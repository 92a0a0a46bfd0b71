/*
 * Checks the rotary knob face that the look-and-feel draws: tick count by size, lit and unlit
 * ticks, the value arc and its glow, the bipolar dot and halo, the disabled look, and the body
 * gradient. KnobFace hosts one slider set up the way the panels set theirs, including the pelk
 * properties the look-and-feel reads. uitest::render draws it at four times its size. Geometry
 * repeats the face's layout so the tests can probe chosen pixels by radius and angle instead of
 * fixed coordinates.
 */
#include "kit/LookAndFeel.h"
#include "kit/Palettes.h"

#include "GuiHarness.h"

// The rotary knob face that the look-and-feel draws for a slider, probed at four times the size so
// that thin strokes have solid pixels.
namespace
{
const juce::Colour ground = qvl::style::colours::panel;
const juce::Colour accent = qvl::style::colours::compressor;
constexpr float scale = 4.0f;
// The rotary start and end angles given to the slider; countTicks and tickAngle use the same pair,
// so probes line up with the drawn ticks.
constexpr float start = 3.9269910f, end = 8.6393805f;

// Fills the panel colour behind the slider so that isBright has a known ground to compare against.
struct KnobFace : juce::Component
{
    KnobFace (double minimum, double maximum, double value, bool bipolar = false)
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRotaryParameters (start, end, true);
        slider.setRange (minimum, maximum);
        slider.setValue (value, juce::dontSendNotification);
        // The look-and-feel reads these properties: bipolar draws from the centre, and the arc
        // colour is stored as a 64-bit ARGB value.
        slider.getProperties().set ("pelkBipolar", bipolar);
        slider.getProperties().set ("pelkArcColour", (juce::int64) accent.getARGB());
        addAndMakeVisible (slider);
        setLookAndFeel (&lf);
    }

    // The look-and-feel is a member, so the component lets go of it here, before the members are
    // destroyed.
    ~KnobFace() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (ground); }
    void resized() override { slider.setBounds (getLocalBounds()); }

    // Sets the value the look-and-feel reads to brighten the arc and to draw a bipolar halo.
    void setGlow (double glow) { slider.getProperties().set ("pelkGlow", glow); }

    qvl::LookAndFeel lf;
    juce::Slider slider;
};

// The face's geometry for a square slider of the given side, as the look-and-feel defines it.
struct Geometry
{
    // Worked for side 100: size 84, centre 50, thickness 4.2, gap 2.52, arc radius 42 - 4.2 - 2.52
    // - 2.1 = 33.18, body 29.58, tick ring 39.9. The 16 taken off is why sides 75 and 76 are inner
    // sizes 59 and 60.
    explicit Geometry (int side)
        : size ((float) side - 16.0f),
          centre ((float) side / 2.0f),
          thickness (juce::jmax (0.05f * size, 2.5f)),
          gap (juce::jmax (0.03f * size, 1.5f)),
          arcRadius (size / 2.0f - thickness - gap - thickness / 2.0f),
          body (arcRadius - thickness / 2.0f - 1.5f),
          tickMiddle (arcRadius + thickness + gap)
    {
    }

    // The image pixel at a radius and angle (0 at twelve o'clock, clockwise).
    juce::Point<int> pixel (float radius, float angle) const
    {
        // Scales into image pixels; y subtracts the cosine because image rows grow downward.
        return { (int) std::floor (scale * (centre + radius * std::sin (angle))),
                 (int) std::floor (scale * (centre - radius * std::cos (angle))) };
    }

    float size, centre, thickness, gap, arcRadius, body, tickMiddle;
};

juce::Colour at (const juce::Image& image, juce::Point<int> p)
{
    return image.getPixelAt (p.x, p.y);
}

bool isBright (juce::Colour c)
{
    // Only red and green are compared against the ground colour; each must be more than 25 above
    // it.
    return c.getRed() > ground.getRed() + 25 && c.getGreen() > ground.getGreen() + 25;
}

// Walks the ring through the middle of the ticks and counts the bright runs.
int countTicks (const juce::Image& image, const Geometry& geometry)
{
    int runs = 0;
    bool inTick = false;

    // The sweep runs 0.3 rad past each end so the first and last ticks are crossed completely. A
    // run is counted at each change from dark to bright.
    for (float angle = start - 0.3f; angle < end + 0.3f; angle += 0.002f)
    {
        const auto bright = isBright (at (image, geometry.pixel (geometry.tickMiddle, angle)));
        runs += bright && ! inTick ? 1 : 0;
        inTick = bright;
    }

    return runs;
}

float tickAngle (int i, int count)
{
    // Spaces ticks evenly, with tick 0 at start and tick count - 1 at end; count must be at least
    // 2.
    return start + (float) i * (end - start) / (float) (count - 1);
}

// Assumes both images are the same size.
bool identical (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}
} // namespace

TEST (KnobFace, InnerSizeFiftyNineHasFifteenTicksAndSixtyHasTwentyOne)
{
    // Sides 75 and 76 sit on either side of the 60-pixel inner size where the count changes; 40
    // and 116 check that the count holds further out.
    for (const auto& [side, ticks] : { std::pair { 75, 15 }, std::pair { 76, 21 }, std::pair { 40, 15 }, std::pair { 116, 21 } })
    {
        KnobFace face (0.0, 1.0, 0.3);
        const auto image = uitest::render (face, side, side, scale);

        EXPECT_EQ (countTicks (image, Geometry (side)), ticks) << "slider " << side;
    }
}

TEST (KnobFace, TicksWithinTheValueArcAreLitAndTheOthersUnlit)
{
    // Value 5 on a 0..10 range is halfway, which is where tick 10 of 21 sits, so ticks 0 to 10 are
    // lit.
    KnobFace face (0.0, 10.0, 5.0);
    const auto image = uitest::render (face, 100, 100, scale);
    const Geometry geometry (100);

    for (int i = 0; i < 21; ++i)
    {
        const auto colour = at (image, geometry.pixel (geometry.tickMiddle, tickAngle (i, 21)));

        if (i <= 10)
            EXPECT_GT (colour.getBrightness(), 0.85f) << "tick " << i;
        else
            EXPECT_TRUE (uitest::hasColourAt (image, geometry.pixel (geometry.tickMiddle, tickAngle (i, 21)).x,
                                              geometry.pixel (geometry.tickMiddle, tickAngle (i, 21)).y, juce::Colour (0xFF4A4C54)))
                << "tick " << i;
    }
}

TEST (KnobFace, ValueArcRunsFromTheMinimumInTheAccentBrightenedByTheGlow)
{
    for (const auto glow : { 0.0, 0.6 })
    {
        KnobFace face (0.0, 10.0, 7.0);
        face.setGlow (glow);
        const auto image = uitest::render (face, 100, 100, scale);
        const Geometry geometry (100);
        // 0.35 of the sweep is inside the value at 0.7, and 0.85 is past it, where only the plain
        // track should show.
        const auto onArc = geometry.pixel (geometry.arcRadius, start + 0.35f * (end - start));
        const auto pastValue = geometry.pixel (geometry.arcRadius, start + 0.85f * (end - start));

        // The arc colour is the accent brightened by a quarter of the glow, so a glow of 0 leaves
        // the accent unchanged.
        EXPECT_TRUE (uitest::hasColourAt (image, onArc.x, onArc.y, accent.brighter (0.25f * (float) glow))) << glow;
        EXPECT_TRUE (uitest::hasColourAt (image, pastValue.x, pastValue.y, qvl::style::colours::track)) << glow;
    }
}

// A bipolar knob at zero has no value arc: a glow above 0.01 draws the halo and a dot of the
// arc's thickness at the value point; without one nothing marks the value but its lit tick.
TEST (KnobFace, BipolarKnobAtZeroDrawsOnlyAGlowAndADot)
{
    const Geometry geometry (100);
    // On a -10..10 range the value 0 sits at twelve o'clock, which this angle convention also
    // reaches at a full turn.
    const auto top = juce::MathConstants<float>::twoPi;
    const auto dot = geometry.pixel (geometry.arcRadius, top);
    const auto halo = geometry.pixel (geometry.arcRadius + geometry.thickness / 2.0f + geometry.gap / 2.0f, top + 0.1f);
    // 1.2 rad before the top is far enough from the halo that a value arc, if drawn, would be the
    // only thing there.
    const auto bareArc = geometry.pixel (geometry.arcRadius, top - 1.2f); // beyond the halo

    const auto render = [] (std::optional<double> glow)
    {
        KnobFace face (-10.0, 10.0, 0.0, true);
        if (glow)
            face.setGlow (*glow);
        return uitest::render (face, 100, 100, scale);
    };

    const auto none = render (std::nullopt);
    EXPECT_TRUE (uitest::hasColourAt (none, dot.x, dot.y, qvl::style::colours::track));
    EXPECT_TRUE (uitest::hasColourAt (none, bareArc.x, bareArc.y, qvl::style::colours::track)) << "no value arc";
    EXPECT_GT (at (none, geometry.pixel (geometry.tickMiddle, top)).getBrightness(), 0.85f) << "the tick at the value is lit";
    // Tick 9 is the last tick before the one at the value, and it stays dark.
    EXPECT_LT (at (none, geometry.pixel (geometry.tickMiddle, tickAngle (9, 21))).getBrightness(), 0.4f);

    EXPECT_TRUE (identical (render (0.0), none));
    // A glow must exceed 0.01 to draw anything; 0.02 already changes the image.
    EXPECT_TRUE (identical (render (0.01), none)) << "0.01 is no glow yet";

    const auto faint = render (0.02);
    EXPECT_FALSE (identical (faint, none));

    const auto full = render (1.0);
    EXPECT_TRUE (uitest::hasColourAt (full, dot.x, dot.y, accent)) << "a dot in the accent";
    EXPECT_TRUE (uitest::hasColourAt (full, bareArc.x, bareArc.y, qvl::style::colours::track)) << "still no value arc";
    // The halo shows as a rise of more than 40 in the blue channel next to the dot, while the bare
    // arc's blue stays within 3.
    EXPECT_GT (at (full, halo).getBlue() - at (none, halo).getBlue(), 40) << "the halo around the dot";
    EXPECT_LT (std::abs (at (full, bareArc).getBlue() - at (none, bareArc).getBlue()), 3);
}

// A disabled slider, or one in a disabled panel, draws pointer and arc faint, no glow whatever
// "pelkGlow" says, and every tick in the disabled colour.
TEST (KnobFace, DisabledKnobIsFaintWithoutGlowAndWithDarkTicks)
{
    const Geometry geometry (100);
    const auto valueAngle = start + 0.7f * (end - start);
    // The pointer is probed at 0.69 of the body radius along the angle of value 7 on 0..10.
    const auto pointer = geometry.pixel (0.69f * geometry.body, valueAngle);
    const auto onArc = geometry.pixel (geometry.arcRadius, start + 0.35f * (end - start));

    for (const auto viaParent : { false, true })
    {
        const auto render = [viaParent] (double glow)
        {
            juce::Component panel;
            KnobFace face (0.0, 10.0, 7.0);
            face.setGlow (glow);
            panel.addAndMakeVisible (face);
            face.setBounds (0, 0, 100, 100);
            (viaParent ? (juce::Component&) panel : (juce::Component&) face.slider).setEnabled (false);
            return uitest::render (face, 100, 100, scale);
        };

        const auto glowing = render (1.0);
        EXPECT_TRUE (identical (glowing, render (0.0))) << "no glow while disabled";

        EXPECT_TRUE (uitest::hasColourAt (glowing, pointer.x, pointer.y, qvl::style::colours::faint));
        EXPECT_TRUE (uitest::hasColourAt (glowing, onArc.x, onArc.y, qvl::style::colours::faint));

        for (int i = 0; i < 21; ++i)
        {
            const auto p = geometry.pixel (geometry.tickMiddle, tickAngle (i, 21));
            // Every tick, lit or not, is drawn in the disabled colour.
            EXPECT_TRUE (uitest::hasColourAt (glowing, p.x, p.y, juce::Colour (0xFF34363D))) << "tick " << i << (viaParent ? " in a disabled panel" : "");
        }
    }

    // An enabled face with the same settings, showing that the glow does change the image when the
    // slider is enabled.
    KnobFace enabled (0.0, 10.0, 7.0);
    const auto normal = uitest::render (enabled, 100, 100, scale);
    enabled.setGlow (1.0);
    EXPECT_FALSE (identical (uitest::render (enabled, 100, 100, scale), normal)) << "enabled, the glow shows";
    EXPECT_GT (at (normal, pointer).getBrightness(), 0.85f);
}

TEST (KnobFace, BodyIsAVerticalGradientUnderTheTrack)
{
    KnobFace face (0.0, 1.0, 0.0);
    const auto image = uitest::render (face, 100, 100, scale);
    const Geometry geometry (100);

    // Left of the pointer, halfway between centre and rim, above and below the centre.
    const auto upper = at (image, geometry.pixel (0.5f * geometry.body, -0.5f));
    const auto lower = at (image, geometry.pixel (0.5f * geometry.body, juce::MathConstants<float>::pi + 0.5f));

    EXPECT_GT (upper.getBrightness(), lower.getBrightness());
    EXPECT_TRUE (upper.isOpaque());
    // The centre pixel should be the midpoint of the gradient's two colours, within a tolerance of
    // 3.
    EXPECT_TRUE (uitest::hasColourAt (image, (int) (scale * 50.0f), (int) (scale * 50.0f),
                                      juce::Colour (0xFF3B3D45).interpolatedWith (juce::Colour (0xFF141518), 0.5f), 3));
}
