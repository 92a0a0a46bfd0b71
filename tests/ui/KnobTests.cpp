/*
 * Checks qvl::Knob against a parameter host built from a two-parameter layout. It covers how the
 * slider is bound and configured, where layout puts the slider, how the label and value texts
 * render, and how updateGlow sets the "pelkGlow" slider property over time. The glow tests call
 * updateGlow by hand in 33 ms ticks and read the property back, so each expected number traces the
 * glow arithmetic step by step. The rendering tests wrap the knob in TextsOnly and scan the image
 * for pixels that differ from the flat panel colour.
 */
#include "kit/Knob.h"
#include "kit/LookAndFeel.h"
#include "kit/Palettes.h"

#include "GuiHarness.h"
#include "ParameterHost.h"
#include "SyntheticMouse.h"

namespace
{
// Longer than 64 characters, so the title test sees the name cut.
const juce::String longName ("A parameter whose name runs on well past the sixty-four characters of a title");

juce::AudioProcessorValueTreeState::ParameterLayout layout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout parameters;
    parameters.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "inputTrim", 1 }, "Input Trim", juce::NormalisableRange<float> (-12.0f, 12.0f), 3.0f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction ([] (float v, int) { return juce::String (v, 1) + " dB"; })));
    parameters.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "long", 1 }, longName, juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
    return parameters;
}

class KnobTest : public ::testing::Test
{
protected:
    // Reads the published glow; -1 while none was published.
    double published() const { return (double) knob.slider.getProperties().getWithDefault ("pelkGlow", -1.0); }

    // One 33 ms glow step at the given level; the level defaults to 0 so the value-change tests
    // see only the flash.
    void tick (float level = 0.0f) { knob.updateGlow (level, 0.033f); }

    // host is declared before knob, so it is built first; the knob binds to host.state in its
    // constructor.
    uitest::ParameterHost host { layout() };
    qvl::Knob knob { host.state, "inputTrim", "Trim", qvl::style::colours::input, true };
};

// Builds a fresh host and knob per call so the layout cases share no state, and reads the slider's
// bounds after setSize has laid it out.
juce::Rectangle<int> sliderBoundsFor (const juce::String& label, int width, int height)
{
    uitest::ParameterHost host { layout() };
    qvl::Knob knob (host.state, "inputTrim", label, qvl::style::colours::input, false);
    knob.setSize (width, height);
    return knob.slider.getBounds();
}
} // namespace

TEST_F (KnobTest, BindsTheSliderToTheParameter)
{
    EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    // 1.25π to 2.75π is a sweep of 1.5π, or 270°.
    EXPECT_FLOAT_EQ (knob.slider.getRotaryParameters().startAngleRadians, 1.25f * juce::MathConstants<float>::pi);
    EXPECT_FLOAT_EQ (knob.slider.getRotaryParameters().endAngleRadians, 2.75f * juce::MathConstants<float>::pi);
    EXPECT_TRUE (knob.slider.getRotaryParameters().stopAtEnd);

    EXPECT_DOUBLE_EQ (knob.slider.getValue(), 3.0);
    EXPECT_EQ (knob.slider.getTextFromValue (knob.slider.getValue()), "3.0 dB");
    EXPECT_EQ (knob.slider.getTitle(), "Input Trim");
    EXPECT_TRUE (knob.slider.isDoubleClickReturnEnabled());
    // Double-click returns to the parameter's default of 3.
    EXPECT_DOUBLE_EQ (knob.slider.getDoubleClickReturnValue(), 3.0);

    EXPECT_EQ (juce::String (uitest::describeTree (knob)).contains ("pelkArcColour=0xFF9E8ED5 pelkBipolar=1"), true)
        << uitest::describeTree (knob);
    // Read as int64, the stored ARGB value keeps its top bit as a large positive number and does
    // not turn into a negative 32-bit int.
    EXPECT_EQ ((juce::int64) knob.slider.getProperties()["pelkArcColour"], (juce::int64) 0xFF9E8ED5) << "zero-extended, never negative";

    // Host-side changes reach the slider too: −6 dB is normalised, sent to the parameter, and the
    // slider follows.
    host.parameter ("inputTrim").setValueNotifyingHost (host.parameter ("inputTrim").convertTo0to1 (-6.0f));
    EXPECT_DOUBLE_EQ (knob.slider.getValue(), -6.0);
}

TEST (Knob, AccessibleTitleIsTheParameterNameCutToSixtyFour)
{
    uitest::ParameterHost host { layout() };
    qvl::Knob knob (host.state, "long", "Long", qvl::style::colours::input, false);

    // substring (0, 64) keeps the first 64 characters.
    EXPECT_EQ (knob.slider.getTitle(), longName.substring (0, 64));
}

TEST (Knob, LayoutPlacesTheSliderBetweenTheBands)
{
    struct Case
    {
        const char* label;
        int width, height;
        juce::Rectangle<int> slider;
    };

    // The slider square is centred on the face between the top band and the value band, and it may
    // spill into them. With the empty label, a top band of 8 and a value band of 22 leave a face
    // from y 8 to 78, centred at 43, so the 80-px square starts at 43 − 40 = 3. At height 10 the
    // top band is cut to 10, the centre is 10, and the 16-px square starts at 2.
    const Case cases[] = {
        { "Trim", 80, 100, { 1, 8, 78, 78 } },
        { "", 80, 100, { 0, 3, 80, 80 } },        // a top band of 8: the face grows and sits higher
        { "Trim", 80, 20, { 32, 8, 16, 16 } },    // shorter than the bands: no face left
        { "Trim", 80, 10, { 32, 2, 16, 16 } },    // the top band is cut to the height
        { "Trim", 12, 100, { 0, 41, 12, 12 } },   // narrower than the margins: the face is negative
        { "", 5, 40, { 0, 10, 5, 5 } },
        { "Trim", 0, 0, { 0, 0, 0, 0 } },
    };

    // Each failure names the label and the size it came from.
    for (const auto& c : cases)
        EXPECT_EQ (sliderBoundsFor (c.label, c.width, c.height), c.slider) << c.label << " " << c.width << "x" << c.height;
}

namespace
{
// The knob's own texts alone: the slider hidden, on a flat ground.
struct TextsOnly : juce::Component
{
    explicit TextsOnly (qvl::Knob& k) : knob (k)
    {
        // With the slider hidden, only the label and value text paint over the ground.
        knob.slider.setVisible (false);
        addAndMakeVisible (knob);
        // The look-and-feel is set on the wrapper, and the knob picks it up as its parent's.
        setLookAndFeel (&lf);
    }

    // Cleared before lf is destroyed, so the component never points at a LookAndFeel that is gone.
    ~TextsOnly() override { setLookAndFeel (nullptr); }

    // A flat panel ground lets inkBounds treat any other colour as text.
    void paint (juce::Graphics& g) override { g.fillAll (qvl::style::colours::panel); }
    void resized() override { knob.setBounds (getLocalBounds()); }

    qvl::LookAndFeel lf;
    qvl::Knob& knob;
};

// Grows a box over every pixel in within that countPixelsNotMatching reports as off the panel
// colour, using the tolerance argument 6. If no pixel differs, the box stays empty. It makes one
// call per pixel.
juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> within)
{
    juce::Rectangle<int> ink;

    for (int y = within.getY(); y < within.getBottom(); ++y)
        for (int x = within.getX(); x < within.getRight(); ++x)
            if (uitest::countPixelsNotMatching (image, { x, y, 1, 1 }, qvl::style::colours::panel, 6) > 0)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

    return ink;
}

// Largest HSB brightness in the area; it starts at 0, so an all-black area gives 0.
float brightestIn (const juce::Image& image, juce::Rectangle<int> area)
{
    float brightest = 0.0f;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            brightest = std::max (brightest, image.getPixelAt (x, y).getBrightness());

    return brightest;
}
} // namespace

TEST_F (KnobTest, LabelSitsInTheTopBandAndTheValueInItsBox)
{
    TextsOnly texts (knob);
    const auto image = uitest::render (texts, 80, 100);

    const auto label = inkBounds (image, { 0, 0, 80, 16 });
    // Splits the 100-px image at y 16, with the label's ink above and the value's ink below.
    const auto value = inkBounds (image, { 0, 16, 80, 84 });

    EXPECT_FALSE (label.isEmpty());
    // The value box: 68 wide and 18 high, centred in the bottom band of 22 (y 78 to 100).
    EXPECT_GE (value.getY(), 80);
    EXPECT_LE (value.getBottom(), 98);
    // An 18-px box in the 22-px band leaves 2 above and below, so y runs from 80 to 98; a 68-px
    // box in 80 leaves 6 on each side, so x runs from 6 to 74.
    EXPECT_GE (value.getX(), 6);
    EXPECT_LE (value.getRight(), 74);
    EXPECT_NEAR (value.getCentreX(), 40, 2);
}

TEST_F (KnobTest, DisabledTextsAreFaint)
{
    TextsOnly texts (knob);
    const auto enabled = brightestIn (uitest::render (texts, 80, 100), { 0, 0, 80, 100 });

    knob.slider.setEnabled (false);
    const auto disabled = brightestIn (uitest::render (texts, 80, 100), { 0, 0, 80, 100 });

    // Enabled texts come within 0.05 of the label colour's brightness; disabled ones stay at most
    // 0.01 above the faint colour's brightness.
    EXPECT_GT (enabled, qvl::style::colours::label.getBrightness() - 0.05f);
    EXPECT_LE (disabled, qvl::style::colours::faint.getBrightness() + 0.01f);
}

TEST (Knob, WithoutALabelTheValueBandStartsAtTheTop)
{
    uitest::ParameterHost host { layout() };
    // An empty label ({}) drops the top band.
    qvl::Knob knob (host.state, "inputTrim", {}, qvl::style::colours::input, false);
    TextsOnly texts (knob);
    const auto image = uitest::render (texts, 60, 15);

    // 15 high: the value band is the whole height, its box 15 high at the top.
    const auto value = inkBounds (image, image.getBounds());
    EXPECT_FALSE (value.isEmpty());
    EXPECT_LE (value.getBottom(), 15);
}

// Level 1 at 33 ms ticks: the glow rises towards 0.85 with 0.04 s and stops publishing once a
// step is 0.004 or less.
TEST_F (KnobTest, SteadyLevelOneGlowsTowardsEightyFiveHundredths)
{
    EXPECT_EQ (published(), -1.0) << "no glow before the first rise";

    // Each value is glow + (0.85 − glow) × 0.033/0.04. The first is 0.85 × 0.825 = 0.70125. The
    // second is 0.70125 + 0.14875 × 0.825 ≈ 0.823969, and the third ≈ 0.845445. The next step
    // would be 0.004555 × 0.825 ≈ 0.0038, which is under 0.004, so the property stops changing.
    const double expected[] = { 0.70125, 0.823969, 0.845445, 0.845445, 0.845445, 0.845445 };

    for (const auto value : expected)
    {
        tick (1.0f);
        EXPECT_NEAR (published(), value, 1e-5);
    }
}

TEST_F (KnobTest, LevelIsClampedBeforeItScales)
{
    // A level of 7 gives the same first step as level 1, 0.70125, so the level is clamped to 1
    // before the 0.85 scale.
    tick (7.0f);
    EXPECT_NEAR (published(), 0.70125, 1e-5);

    // A separate knob starts with no glow. A level of −3 clamps to 0, which leaves nothing to
    // rise, so the property is never set.
    qvl::Knob other (host.state, "inputTrim", "Trim", qvl::style::colours::input, false);
    other.updateGlow (-3.0f, 0.033f);
    EXPECT_FALSE (other.slider.getProperties().contains ("pelkGlow"));
}

// A value change flashes 1, falling to 0 over 0.35 s; the glow rises towards it with 0.04 s,
// follows it down with 0.3 s, and is published as exactly 0 once it drops below 0.005.
TEST_F (KnobTest, ValueChangeFlashesAndFadesToExactlyZero)
{
    // Moving 0.9 normalised away from the default is a value change, which starts the flash at 1.
    host.parameter ("inputTrim").setValueNotifyingHost (0.9f);

    std::vector<double> values;

    for (int i = 0; i < 60; ++i)
    {
        tick();
        values.push_back (published());
    }

    // On each tick the flash first drops by 0.033/0.35, and then the glow moves toward it. Tick 0:
    // flash 0.905714, glow 0.905714 × 0.825 ≈ 0.747214. Tick 1: flash 0.811429, glow 0.747214 +
    // 0.064215 × 0.825 ≈ 0.800191. Tick 2: the flash, 0.717143, is below the glow, which then
    // falls by 0.033/0.3 = 0.11 of the gap, to ≈ 0.791056.
    const double start[] = { 0.747214, 0.800191, 0.791056, 0.772554, 0.745716, 0.711459 };

    for (size_t i = 0; i < std::size (start); ++i)
        EXPECT_NEAR (values[i], start[i], 1e-5) << "tick " << i;

    // Steps of 0.004 or less go unpublished until the glow reaches 0.
    EXPECT_NEAR (values[32], 0.035319, 1e-5);
    EXPECT_EQ (values[48], values[32]);
    // Tick 49 is the first to publish again, and it publishes exactly 0 rather than the small glow
    // that remains.
    EXPECT_EQ (values[49], 0.0);
    EXPECT_EQ (values[59], 0.0);
}

TEST_F (KnobTest, DisablingWhileGlowingFadesToExactlyZero)
{
    for (int i = 0; i < 5; ++i)
        tick (1.0f);

    knob.slider.setEnabled (false);
    tick (1.0f);
    // The internal glow kept rising after publishing stopped: 0.845445, then 0.849203, then
    // 0.849861 after five ticks. Once disabled, the target is 0 and the glow falls by 0.11 of the
    // gap: 0.849861 × 0.89 ≈ 0.756376. So the fall starts from the internal value, not from the
    // published 0.845445.
    EXPECT_NEAR (published(), 0.756376, 1e-5);

    for (int i = 0; i < 100; ++i)
        tick (1.0f);

    EXPECT_EQ (published(), 0.0);
}

TEST_F (KnobTest, DisabledPanelAlsoStopsTheGlow)
{
    juce::Component panel;
    panel.addAndMakeVisible (knob);
    // Disabling the parent is enough, because JUCE's isEnabled also checks parents, so the knob
    // counts as disabled.
    panel.setEnabled (false);

    for (int i = 0; i < 5; ++i)
        tick (1.0f);

    EXPECT_FALSE (knob.slider.getProperties().contains ("pelkGlow"));
}

// A disabled knob's value change still flashes, but shows only once it is enabled again.
TEST_F (KnobTest, FlashWhileDisabledShowsAfterEnabling)
{
    knob.slider.setEnabled (false);
    host.parameter ("inputTrim").setValueNotifyingHost (0.2f);
    // The disabled tick still decays the flash to 1 − 0.033/0.35, but it publishes nothing.
    tick();
    EXPECT_FALSE (knob.slider.getProperties().contains ("pelkGlow"));

    knob.slider.setEnabled (true);
    tick();
    // After enabling, the second decay leaves the flash at 1 − 2 × 0.033/0.35 ≈ 0.811429, and the
    // glow rises from 0 by 0.825 of it.
    EXPECT_NEAR (published(), 0.825 * (1.0 - 2.0 * 0.033 / 0.35), 1e-5);
}

TEST (Knob, MissingParameterLeavesTheKnobUnbound)
{
    uitest::ParameterHost host { layout() };
    // An unknown parameter ID leaves the slider with no title and no link to any parameter.
    qvl::Knob knob (host.state, "noSuchParameter", "Gone", qvl::style::colours::input, false);
    knob.setSize (80, 100);

    EXPECT_TRUE (knob.slider.getTitle().isEmpty());
    knob.slider.setValue (5.0);
    // inputTrim still reads its default of 3, so setting the slider reached no parameter.
    EXPECT_FLOAT_EQ (host.parameter ("inputTrim").convertFrom0to1 (host.parameter ("inputTrim").getValue()), 3.0f);
}

// A drag: one gesture on the parameter, and the glow heads for 1 while the mouse is down.
TEST (Knob, DragMakesOneGestureAndGlowsFully)
{
    uitest::ParameterHost host { layout() };
    qvl::Knob knob (host.state, "inputTrim", "Trim", qvl::style::colours::input, false);
    knob.setSize (80, 100);
    // Records begin, value and end events on inputTrim.
    uitest::GestureRecorder recorder (host.parameter ("inputTrim"));
    uitest::SyntheticMouse mouse (knob.slider);

    const auto centre = knob.slider.getLocalBounds().getCentre().toFloat();
    mouse.press (centre);

    // Four upward drags of 8 px each; the checks below show the value rising.
    for (int step = 1; step <= 4; ++step)
        mouse.drag (centre.translated (0.0f, -8.0f * (float) step));

    // With a target of 1 and the glow starting at 0, three steps of 0.825 of the gap give 0.825,
    // about 0.969 and about 0.995.
    for (int i = 0; i < 3; ++i)
        knob.updateGlow (0.0f, 0.033f);

    EXPECT_GT ((double) knob.slider.getProperties()["pelkGlow"], 0.99) << "a drag drives the glow to 1";

    mouse.release (centre.translated (0.0f, -32.0f));

    // At least a begin, one value change and an end.
    ASSERT_GE (recorder.events.size(), 3u);
    EXPECT_EQ (recorder.events.front(), "begin");
    EXPECT_EQ (recorder.events.back(), "end");
    EXPECT_EQ (std::count (recorder.events.begin(), recorder.events.end(), "begin"), 1);
    EXPECT_GT (knob.slider.getValue(), 3.0);

    // Released: the glow falls again.
    knob.updateGlow (0.0f, 0.033f);
    EXPECT_LT ((double) knob.slider.getProperties()["pelkGlow"], 0.99);
}
