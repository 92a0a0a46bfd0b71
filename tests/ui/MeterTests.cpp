/*
 * Checks the Meter, MeterBox and StatusLights components by driving them and reading back either
 * their public state or pixels of a rendered image. Meter tests feed values through update, each
 * call advancing the meter's clock by the given seconds, then compare readoutText, readoutColour,
 * bars, peak and shownPeak. Pixel tests render through uitest::render and sample LED centres that
 * ledCentre recomputes from the layout constants below. Each case builds a fresh meter and calls
 * setTop before any value is fed.
 */
#include "components/Meters.h"
#include "components/StatusLights.h"
#include "kit/Palettes.h"

#include "GuiHarness.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace
{
// One update at 30 updates a second; feed and the timing tests advance the meter by this much per
// call.
constexpr float tick = 1.0f / 30.0f;
// The colour of a dark LED and of the lamp at state 0; it is opaque, so dark LEDs still count as
// LEDs in countLeds.
const juce::Colour unlit { 0xff2a2b31 };
const juce::Colour green = qvl::style::colours::meterGreen;
const juce::Colour amber = qvl::style::colours::meterAmber;
const juce::Colour red = qvl::style::colours::meterRed;
const juce::Colour muted = qvl::style::colours::muted;

// A labelled meter 60 wide whose bar area is `bar` pixels high: 14 for the label, 16 for the
// readout and a 4-pixel gap sit below it.
constexpr int meterWidth = 60;
// For the usual bar of 108 this gives a component 142 pixels high; the bar area is taken to start
// at y = 0.
int heightForBar (int bar) { return bar + 4 + 16 + 14; }

// Sends the same value to both channels, so one- and two-channel meters see identical input, for
// the given number of ticks of the given length each.
void feed (Meter& meter, float value, int ticks = 1, float seconds = tick)
{
    for (int i = 0; i < ticks; ++i)
        meter.update ({ value, value }, seconds);
}

// The centre of LED j of n in a bar area of height H: level meters count up from the bottom,
// reduction meters down from the top.
juce::Point<int> ledCentre (const Meter& meter, int column, int j, int n, int H)
{
    // With H = 108 and n = 16 the pitch is 6.75, so each LED is 4.75 high with a 1-pixel gap above
    // and below; it is never thinner than 2 pixels when many LEDs share a short bar.
    const float pitch = (float) H / (float) n;
    const float ledHeight = juce::jmax (pitch - 2.0f, 2.0f);
    // LED 0 of a level meter starts at 108 - 6.75 = 101.25, so its centre row is (int) (101.25 + 1
    // + 2.375) = 104; in reduction mode LED 0 starts at 0.
    const float top = meter.mode == Meter::reduction ? (float) j * pitch : (float) H - (float) (j + 1) * pitch;
    const bool one = meter.channels == 1;
    // The block is 50 pixels wide for one channel and 57 for two, centred in the 60-pixel meter,
    // so x0 is 5 or 1. Columns start 18 pixels into the block and sit 3 apart, so one channel
    // centres at 5 + 18 + 7 = 30 and two channels at 23 and 35.
    const int x0 = (meterWidth - ((one ? 17 : 24) + 33)) / 2;
    const int columnWidth = one ? 14 : 9;
    return { x0 + 18 + column * (columnWidth + 3) + columnWidth / 2, (int) (top + 1.0f + ledHeight / 2.0f) };
}

// Runs of opaque pixels down a column of the bar area: one per LED.
int countLeds (const juce::Image& image, int x, int barHeight)
{
    int runs = 0;
    bool inside = false;

    // Walks the bar area top to bottom. Alpha above 128 keeps faint edges from counting, and a run
    // is counted only on entering opaque pixels, so each LED, lit or dark, adds one.
    for (int y = 0; y < barHeight; ++y)
    {
        const bool opaque = image.getPixelAt (x, y).getAlpha() > 128;
        runs += (opaque && ! inside) ? 1 : 0;
        inside = opaque;
    }

    return runs;
}
} // namespace

// Readouts after feeding a fresh meter for a moment: text and colour.
TEST (Meter, Readouts)
{
    // One fresh meter per case: mode, channel count, the top passed to setTop, the two channel
    // values fed three times, and the expected readout text and colour.
    struct Case
    {
        const char* what;
        Meter::Mode mode;
        int channels;
        float top;
        std::array<float, 2> values;
        const char* text;
        juce::Colour colour;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // Level values are linear and read in dB: 0.99 gives -0.087, shown "-0.1"; 1.5 gives 3.52,
    // shown "3.5"; 0.875 gives -1.16, which turns red only once the top is lowered to -1.2. Below
    // -60 the readout is "-inf": 0.0011 is -59.17, but 0.0009 is -60.9. Two-channel meters show
    // the louder column. Reduction values are in dB, read negative, and are not limited to the
    // drawn scale.
    const std::vector<Case> cases {
        { "reduction beyond the scale", Meter::reduction, 1, 0.0f, { 30.0f, 30.0f }, "-30.0 dB", amber },
        { "reduction under 0.05 dB", Meter::reduction, 1, 0.0f, { 0.04f, 0.04f }, "0.0 dB", muted },
        { "reduction of 2 dB", Meter::reduction, 1, 0.0f, { 2.0f, 2.0f }, "-2.0 dB", amber },
        { "reduction off a rounding tie", Meter::reduction, 1, 0.0f, { 4.26f, 4.26f }, "-4.3 dB", amber },
        { "reduction, the louder column", Meter::reduction, 2, 0.0f, { 1.0f, 6.0f }, "-6.0 dB", amber },
        { "one-channel reduction ignores the second value", Meter::reduction, 1, 0.0f, { 1.0f, 6.0f }, "-1.0 dB", amber },
        { "full scale", Meter::level, 1, 0.0f, { 1.0f, 1.0f }, "0.0", red },
        { "just under full scale", Meter::level, 1, 0.0f, { 0.99f, 0.99f }, "-0.1", muted },
        { "over full scale", Meter::level, 2, 0.0f, { 0.5f, 1.5f }, "3.5", red },
        { "half scale", Meter::level, 2, 0.0f, { 0.5f, 0.0f }, "-6.0", muted },
        { "a lowered top turns red earlier", Meter::level, 1, -1.2f, { 0.875f, 0.875f }, "-1.2", red },
        { "the same level under the normal top", Meter::level, 1, 0.0f, { 0.875f, 0.875f }, "-1.2", muted },
        { "just above the floor of the readout", Meter::level, 1, 0.0f, { 0.0011f, 0.0011f }, "-59.2", muted },
        { "below the floor of the readout", Meter::level, 1, 0.0f, { 0.0009f, 0.0009f }, "-inf", muted },
        { "silence", Meter::level, 2, 0.0f, { 0.0f, 0.0f }, "-inf", muted },
        // A reading that is not a number counts as silence.
        { "level NaN", Meter::level, 1, 0.0f, { nan, nan }, "-inf", muted },
        { "level infinity", Meter::level, 2, 0.0f, { inf, -inf }, "-inf", muted },
        { "level NaN beside a real column", Meter::level, 2, 0.0f, { 0.5f, nan }, "-6.0", muted },
        { "reduction NaN", Meter::reduction, 1, 0.0f, { nan, nan }, "0.0 dB", muted },
        { "reduction infinity", Meter::reduction, 2, 0.0f, { inf, 3.0f }, "-3.0 dB", amber },
    };

    for (const auto& c : cases)
    {
        Meter meter ("IN", c.mode, c.channels);
        meter.setTop (c.top);

        // Three ticks, a tenth of a second, so the readout has taken the fed value.
        for (int i = 0; i < 3; ++i)
            meter.update (c.values, tick);

        EXPECT_EQ (meter.readoutText(), c.text) << c.what;
        EXPECT_EQ (meter.readoutColour(), c.colour) << c.what;
        // Even with NaN or infinite input, the drawn bars and the held peak must stay finite.
        EXPECT_TRUE (std::isfinite (meter.bars[0]) && std::isfinite (meter.bars[1]) && std::isfinite (meter.peak)) << c.what;
    }
}

// Before any update a level meter reads "-inf" with both bars at -100, its floor, and a reduction
// meter reads "0.0 dB".
TEST (Meter, StartsAtRest)
{
    Meter level ("OUT", Meter::level, 2), reduction ("GR", Meter::reduction, 1);

    EXPECT_EQ (level.readoutText(), "-inf");
    EXPECT_EQ (reduction.readoutText(), "0.0 dB");
    EXPECT_FLOAT_EQ (level.bars[0], -100.0f);
    EXPECT_FLOAT_EQ (level.bars[1], -100.0f);
}

// A bar area of 108 pixels holds 16 LEDs; from 109 (109 / 6.6 is nearest to 17) it holds more.
TEST (Meter, LedCountFollowsTheBarHeight)
{
    // Bars of 60 and 108 both give 16, so 16 is the least count. 165 / 6.6 is 25, and 200 / 6.6 is
    // about 30.3, which gives 30. Each case checks ledCount and also counts the drawn LEDs down
    // column 0.
    for (const auto& [bar, leds] : { std::pair { 60, 16 }, std::pair { 108, 16 }, std::pair { 109, 17 },
                                     std::pair { 165, 25 }, std::pair { 200, 30 } })
    {
        Meter meter ("IN", Meter::level, 1);
        const auto image = uitest::render (meter, meterWidth, heightForBar (bar));

        EXPECT_EQ (Meter::ledCount (bar), leds) << bar;
        EXPECT_EQ (countLeds (image, ledCentre (meter, 0, 0, leds, bar).x, bar), leds) << bar;
    }
}

// Which LEDs light, in which colour, read from the rendered meter.
TEST (Meter, LitLeds)
{
    struct Case
    {
        const char* what;
        Meter::Mode mode;
        float top;
        float value;
        int bar;
        std::vector<std::pair<int, juce::Colour>> leds; // LED index and colour
    };

    // LEDs are indexed from the bottom for level meters and from the top for reduction. At full
    // scale on 16 LEDs, LED 15 is red, 10 to 14 amber and 0 to 9 green. 0.51 is -5.85 dB, which
    // lights LED 10 but not 11. A top of -1.2 makes LED 15 light at 0.875, which is -1.16 dB.
    const std::vector<Case> cases {
        { "full scale: top red, five amber below it, then green", Meter::level, 0.0f, 1.0f, 108,
          { { 15, red }, { 14, amber }, { 10, amber }, { 9, green }, { 0, green } } },
        { "just under full scale: the top stays dark", Meter::level, 0.0f, 0.99f, 108,
          { { 15, unlit }, { 14, amber } } },
        { "-5.9 dB lights up to the -6 LED", Meter::level, 0.0f, 0.51f, 108,
          { { 11, unlit }, { 10, amber }, { 9, green } } },
        { "a top of -1.2 lights the last LED from -1.2", Meter::level, -1.2f, 0.875f, 108,
          { { 15, red }, { 14, amber } } },
        { "the same level under a top of 0", Meter::level, 0.0f, 0.875f, 108,
          { { 15, unlit }, { 14, unlit }, { 13, amber } } },
        { "silence", Meter::level, 0.0f, 0.0f, 108, { { 0, unlit }, { 15, unlit } } },
        { "17 LEDs: the top is red at full scale", Meter::level, 0.0f, 1.0f, 109,
          { { 16, red }, { 15, amber }, { 0, green } } },
        { "reduction beyond 24 dB: all lit", Meter::reduction, 0.0f, 30.0f, 108,
          { { 0, amber }, { 5, amber }, { 10, amber }, { 15, amber } } },
        { "reduction of 2 dB grows from the top", Meter::reduction, 0.0f, 2.0f, 108,
          { { 0, amber }, { 3, amber }, { 4, unlit }, { 15, unlit } } },
    };

    for (const auto& c : cases)
    {
        Meter meter ("IN", c.mode, 1);
        meter.setTop (c.top);
        // A single tick is enough for the bar to reach the value.
        feed (meter, c.value);
        const auto image = uitest::render (meter, meterWidth, heightForBar (c.bar));
        const int n = Meter::ledCount (c.bar);

        for (const auto& [j, colour] : c.leds)
        {
            const auto at = ledCentre (meter, 0, j, n, c.bar);
            EXPECT_TRUE (uitest::hasColourAt (image, at.x, at.y, colour)) << c.what << ", LED " << j;
        }
    }
}

// One channel: a 14-pixel column centred in the 50-pixel block. Two: 9-pixel columns 3 apart,
// each showing its own value.
TEST (Meter, Columns)
{
    Meter one ("IN", Meter::level, 1);
    feed (one, 1.0f);
    auto image = uitest::render (one, meterWidth, heightForBar (108));
    // Row 104, the centre of the bottom LED, which full scale lights green.
    const int y = ledCentre (one, 0, 0, 16, 108).y;

    // One channel: the lit column spans x 23 to 36, with nothing drawn on either side.
    EXPECT_TRUE (uitest::isFlatFill (image, { 23, y, 14, 1 }, green));
    EXPECT_EQ (image.getPixelAt (22, y).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (37, y).getAlpha(), 0);

    Meter two ("IN", Meter::level, 2);
    // Only the first column is fed full scale, so the second stays dark.
    two.update ({ 1.0f, 0.0f }, tick);
    image = uitest::render (two, meterWidth, heightForBar (108));

    // Two channels: column 0 covers x 19 to 27, x 29 falls in the 3-pixel gap, and column 1 covers
    // 31 to 39.
    EXPECT_TRUE (uitest::isFlatFill (image, { 19, y, 9, 1 }, green));
    EXPECT_EQ (image.getPixelAt (29, y).getAlpha(), 0);
    EXPECT_TRUE (uitest::isFlatFill (image, { 31, y, 9, 1 }, unlit));
}

// Bars fall 24 dB a second; the peak holds for one second, then the readout follows down and
// reads "-inf" once the held value is at -60 or below.
TEST (Meter, LevelFallsAndTheHoldLetsGo)
{
    Meter meter ("OUT", Meter::level, 2);
    feed (meter, 1.0f);

    float seconds = 0.0f;
    // Advances in whole ticks up to `until`; the 1.0e-4 slack keeps float rounding of the summed
    // ticks from dropping the last one.
    const auto silenceUntil = [&] (float until) {
        while (seconds + tick <= until + 1.0e-4f)
        {
            feed (meter, 0.0f);
            seconds += tick;
        }
    };

    silenceUntil (0.5f);
    // 15 ticks make 0.5 s, so the bars, starting at 0 dB from full scale, sit near -12.
    EXPECT_NEAR (meter.bars[0], -24.0f * seconds, 0.01f);
    EXPECT_NEAR (meter.bars[1], -24.0f * seconds, 0.01f);

    // At 0.95 s the one-second hold still shows the full-scale peak, in red.
    silenceUntil (0.95f);
    EXPECT_EQ (meter.readoutText(), "0.0") << "held";
    EXPECT_EQ (meter.readoutColour(), red);

    silenceUntil (1.3f);
    EXPECT_EQ (meter.readoutText(), "-inf");

    // At 24 dB a second the bars pass -100 after about 4.2 s, so they rest at the floor well
    // before 5 s.
    silenceUntil (5.0f);
    EXPECT_FLOAT_EQ (meter.bars[0], -100.0f);
    EXPECT_FLOAT_EQ (meter.bars[1], -100.0f);
}

// A reduction bar falls 40 dB a second and stops at 0.
TEST (Meter, ReductionFallsToZero)
{
    Meter meter ("GR", Meter::reduction, 1);
    feed (meter, 20.0f);
    // Five ticks of 0.05 s make 0.25 s; at 40 dB a second the bar falls from 20 to 10.
    feed (meter, 0.0f, 5, 0.05f);
    EXPECT_NEAR (meter.bars[0], 10.0f, 0.01f);

    // Another half second would carry it to -10, but it stops at 0; the second bar of this
    // one-channel meter reads 0 too.
    feed (meter, 0.0f, 10, 0.05f);
    EXPECT_FLOAT_EQ (meter.bars[0], 0.0f);
    EXPECT_FLOAT_EQ (meter.bars[1], 0.0f);
}

// A peak that rises by more than 0.05 dB shows at once; a smaller rise waits until a quarter of a
// second has passed since the readout last changed.
TEST (Meter, ReadoutRisesAtOnceAndOtherwiseChangesFourTimesASecond)
{
    // Converts dB to the linear value update takes: -20 dB is 0.1.
    const auto magnitude = [] (float dB) { return std::pow (10.0f, dB / 20.0f); };

    Meter meter ("IN", Meter::level, 1);
    feed (meter, magnitude (-20.0f));
    EXPECT_NEAR (meter.shownPeak, -20.0f, 1.0e-4f);

    feed (meter, magnitude (-19.97f));
    EXPECT_NEAR (meter.shownPeak, -20.0f, 1.0e-4f) << "a 0.03 dB rise waits";
    // Six ticks, 0.2 s, after the readout last changed: still held.
    feed (meter, magnitude (-19.97f), 5);
    EXPECT_NEAR (meter.shownPeak, -20.0f, 1.0e-4f) << "still within the quarter second";
    // Eight ticks, about 0.27 s, have now passed, so the small rise shows.
    feed (meter, magnitude (-19.97f), 2);
    EXPECT_NEAR (meter.shownPeak, -19.97f, 1.0e-4f) << "after it";

    feed (meter, magnitude (-6.0f));
    EXPECT_NEAR (meter.shownPeak, -6.0f, 1.0e-4f) << "a large rise the very next tick";
}

// Meters share the inner width from x = 6, under the title row, and stay members of their owner.
TEST (MeterBox, LaysOutItsMetersSideBySide)
{
    Meter a ("L", Meter::level, 1), b ("R", Meter::level, 1), c ("GR", Meter::reduction, 1);

    {
        // The null entry is skipped, which leaves three children.
        MeterBox box ("LEVELS", { &a, nullptr, &b, &c });
        box.setBounds (0, 0, 200, 150);

        EXPECT_EQ (box.getNumChildComponents(), 3);
        // 62-pixel meters from x = 6 and y = 26, each starting where the previous ends, each 116
        // high, leaving 8 pixels below them in the 150-high box.
        EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (6, 26, 62, 116));
        EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (68, 26, 62, 116));
        EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (130, 26, 62, 116));
        EXPECT_TRUE (a.isVisible() && b.isVisible() && c.isVisible());

        // A box too small for its insets gives its meters zero size at the inner origin rather
        // than negative bounds.
        box.setBounds (0, 0, 10, 20);
        EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (6, 26, 0, 0));
    }

    // Destroying the box detaches the meters it held, which live on in this scope.
    EXPECT_EQ (a.getParentComponent(), nullptr);
}

// The lamp is a 9-pixel square ending 10 pixels from the right edge, centred on the title row.
TEST (MeterBox, Lamp)
{
    struct Case
    {
        const char* label;
        int lamp;
        std::optional<juce::Colour> square; // none: no lamp drawn
    };

    Meter meter ("IN", Meter::level, 2);
    MeterBox bare ("INPUT", { &meter });
    // A box with no lamp label set, used as the reference for the empty-label case.
    const auto noLamp = uitest::render (bare, 120, 150);

    // Lamp states 0, 1 and 2 show unlit, amber and red; an empty label means no lamp at all.
    for (const auto& c : { Case { "PEAK", 0, unlit }, Case { "PEAK", 1, amber }, Case { "PEAK", 2, red },
                           Case { "", 2, std::nullopt } })
    {
        Meter inside ("IN", Meter::level, 2);
        MeterBox box ("INPUT", { &inside });
        box.setLampLabel (c.label);
        box.setLamp (c.lamp);
        const auto image = uitest::render (box, 120, 150);

        if (c.square)
        {
            // The inner 7 by 7 of the square at x 101 to 109, skipping its one-pixel edge.
            EXPECT_TRUE (uitest::isFlatFill (image, { 102, 10, 7, 7 }, *c.square)) << c.label << " " << c.lamp;
        }
        else
        {
            // Counts every pixel that differs from the box drawn with no lamp label.
            int differing = 0;

            for (int y = 0; y < 150; ++y)
                for (int x = 0; x < 120; ++x)
                    differing += image.getPixelAt (x, y) != noLamp.getPixelAt (x, y) ? 1 : 0;

            EXPECT_EQ (differing, 0) << "an empty label draws no lamp";
        }
    }
}

TEST (MeterBox, WithoutMetersPaintsItsWell)
{
    MeterBox box ("EMPTY", {});
    const auto image = uitest::render (box, 80, 60);
    // The centre of an empty box is fully opaque.
    EXPECT_EQ (image.getPixelAt (40, 40).getAlpha(), 255);

    // Rendering at 1 by 1 must still yield an image.
    const auto tiny = uitest::render (box, 1, 1);
    EXPECT_EQ (tiny.getWidth(), 1);
}

// Light i is an 11-pixel square centred in its cell of the top row.
TEST (StatusLights, OneLitOrNone)
{
    const juce::Colour soft { 0xfffacc15 };
    StatusLights lights ({ { "BELOW", green }, { "SOFT", soft }, { "ABOVE", qvl::style::colours::limiter } });
    const juce::Colour dark { 0xff232429 };
    // Three cells 60 wide across 180. The 11-pixel square starts 24 into its cell and 3 from the
    // top, and the checked area is its inner 7 by 7.
    const auto square = [] (int i) { return juce::Rectangle<int> (i * 60 + 24 + 2, 3 + 2, 7, 7); };

    // No light is selected until setSelected is called.
    EXPECT_EQ (lights.selected, -1);

    lights.setSelected (1);
    auto image = uitest::render (lights, 180, 40);
    EXPECT_TRUE (uitest::isFlatFill (image, square (0), dark));
    EXPECT_TRUE (uitest::isFlatFill (image, square (1), soft));
    EXPECT_TRUE (uitest::isFlatFill (image, square (2), dark));
    // x = 82 lies two pixels left of the lit square, which starts at 84.
    EXPECT_GT (image.getPixelAt (60 + 24 - 2, 8).getAlpha(), 0) << "glow outside the lit square";
    EXPECT_EQ (image.getPixelAt (24 - 2, 8).getAlpha(), 0) << "no glow outside a dark one";

    // -1 turns every light dark again.
    lights.setSelected (-1);
    image = uitest::render (lights, 180, 40);

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (uitest::isFlatFill (image, square (i), dark)) << i;
}
