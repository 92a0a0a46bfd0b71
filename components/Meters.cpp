/*
 * Draws LED bar meters with their own ballistics and groups them into titled boxes. An owner calls
 * Meter::update once per tick. update moves the bars, the held peak and the readout, then compares
 * each column's LED colours with those it last asked for and repaints only what changed. paint
 * recomputes the colours from the same state, so the repainted areas match. MeterBox filters out
 * null meters, places the rest side by side and caches its recess, title and lamp drawing. The
 * cache key covers the lamp label and lamp state.
 */
#include "components/Meters.h"

#include "kit/AreaPainter.h"
#include "kit/Fonts.h"
#include "kit/Palettes.h"
#include "kit/Recess.h"
#include "kit/ShadowCache.h"

#include <cmath>

namespace
{
constexpr float levelFall = 24.0f;     // dB per second
constexpr float reductionFall = 40.0f; // dB per second
// Reduction bars never pass 24 dB, the last entry of the reductions table.
constexpr float reductionCap = 24.0f;
// The floor for zero, negative or very small magnitudes, so the log never yields minus infinity.
constexpr float silence = -100.0f;
constexpr float peakHoldSeconds = 1.0f;
constexpr float readoutSeconds = 0.25f; // a falling readout changes at most four times a second
// The colour of an LED that is off and of the dark lamp.
const juce::Colour unlit { 0xff2a2b31 };

// A reading the engine should never send (NaN, infinity) counts as silence, so one bad tick
// cannot stick a bar or the held peak at an impossible value.
float sane (float value)
{
    return std::isfinite (value) ? value : 0.0f;
}

// Converts a linear magnitude to dB: 0.5 gives about -6.02 dB, 1e-6 gives -120 and is floored to
// -100, and 0 gives -100.
float levelOf (float magnitude)
{
    return magnitude > 0.0f ? juce::jmax (silence, 20.0f * std::log10 (magnitude)) : silence;
}

juce::Font printed (float size, float kerning)
{
    return qvl::style::fonts::printed (size, 1).withExtraKerningFactor (kerning);
}

// Nearest integer, halves to even.
int nearestEven (double value)
{
    // Uses the default rounding mode, so 2.5 gives 2 and 3.5 gives 4.
    return (int) std::nearbyint (value);
}
} // namespace

Meter::Meter (juce::String meterLabel, Mode meterMode, int channelCount)
    : mode (meterMode), channels (channelCount), label (std::move (meterLabel))
{
}

void Meter::parentHierarchyChanged()
{
    // In its box it paints the box's recess under itself: a moving bar repaints the meter alone.
    setOpaque (getParentComponent() != nullptr);
}

// The bars always come first, then the peak and readout, then the LED repaint, because the repaint
// reads the bars just set.
void Meter::update (std::array<float, 2> values, float seconds)
{
    const float a = sane (values[0]);
    // On a one-channel meter b copies a, so the peak and readout ignore values[1]. Column 1 is
    // still computed but is never compared or painted.
    const float b = channels == 1 ? a : sane (values[1]);
    const float columnValue[2] { a, sane (values[1]) };
    float x;

    if (mode == reduction)
    {
        // Each bar falls at most 40 dB/s, takes a new reading capped at 24 dB, and stays at 0 or
        // above. For example, a bar at 10 with a 0.05 s tick and a reading of 3 becomes 8.
        const float fall = seconds * reductionFall;

        for (int c = 0; c < 2; ++c)
            bars[c] = juce::jmax (0.0f, juce::jmax (bars[c] - fall, juce::jmin (reductionCap, columnValue[c])));

        x = juce::jmax (0.0f, juce::jmax (a, b));
    }
    else
    {
        // At 24 dB/s with a 1/60 s tick the fall is 0.4 dB. A bar at -10 dB given a magnitude of
        // 0.1 (-20 dB) becomes -10.4.
        const float fall = seconds * levelFall;

        for (int c = 0; c < 2; ++c)
            bars[c] = juce::jmax (bars[c] - fall, levelOf (columnValue[c]));

        x = levelOf (juce::jmax (a, b));
    }

    // The peak holds for one second unless a reading meets or passes it. When the hold runs out it
    // drops straight to the current reading, not gradually.
    peakHold -= seconds;

    if (x >= peak || peakHold <= 0.0f)
    {
        peak = x;
        peakHold = peakHoldSeconds;
    }

    textTimer -= seconds;

    // A rising peak reaches the readout at once if it beats the shown value by more than 0.05 dB.
    // Falls show at most every 0.25 s.
    if (textTimer <= 0.0f || peak > shownPeak + 0.05f)
    {
        textTimer = readoutSeconds;

        // Only the readout strip repaints, and only when the formatted text or colour actually
        // differs. A 0.02 dB change that rounds to the same text costs nothing.
        if (std::abs (peak - shownPeak) > 0.001f)
        {
            const auto before = readoutText();
            const auto beforeColour = readoutColour();
            shownPeak = peak;

            if (readoutText() != before || readoutColour() != beforeColour)
            {
                const auto layout = layOut();
                repaint (0, layout.readoutTop, getWidth(), layout.readoutHeight);
            }
        }
    }

    repaintChangedLeds();
}

// The LED thresholds and the readout colour both depend on top, so the whole meter repaints.
void Meter::setTop (float dB)
{
    top = dB;
    repaint();
}

// Emptying the asked lists makes the next repaintChangedLeds see a size mismatch and repaint each
// column whole.
void Meter::resized()
{
    // The LEDs are laid out anew; the whole meter repaints.
    for (auto& column : askedLeds)
        column.clear();
}

juce::String Meter::readoutText() const
{
    // Reduction is shown as a negative gain, for example 3.24 shows "-3.2 dB". Anything under 0.05
    // shows "0.0 dB".
    if (mode == reduction)
        return shownPeak < 0.05f ? juce::String ("0.0 dB") : "-" + juce::String (shownPeak, 1) + " dB";

    // At or below -60 dB the level readout shows "-inf", otherwise one decimal.
    return shownPeak <= -60.0f ? juce::String ("-inf") : juce::String (shownPeak, 1);
}

juce::Colour Meter::readoutColour() const
{
    if (mode == reduction)
        return shownPeak >= 0.05f ? qvl::style::colours::meterAmber : qvl::style::colours::muted;

    return shownPeak >= top ? qvl::style::colours::meterRed : qvl::style::colours::muted;
}

int Meter::ledCount (int barHeight)
{
    // A 200-pixel bar gives 200 / 6.6 = 30.3, so 30 LEDs. Short bars still get at least 16, one
    // per table entry.
    return juce::jmax (16, nearestEven (barHeight / 6.6));
}

Meter::Layout Meter::layOut() const
{
    // Stacks from the bottom: a 14-pixel label (only when there is one), a 16-pixel readout, a
    // 4-pixel gap and then the bar. For h = 300: labelTop 286, readoutTop 270, barHeight 266, 40
    // LEDs, pitch 6.65, ledHeight 4.65.
    const int w = getWidth(), h = getHeight();
    Layout layout {};

    const int labelHeight = label.isNotEmpty() ? juce::jmin (h, 14) : 0;
    layout.labelTop = h - labelHeight;
    layout.readoutHeight = juce::jmin (layout.labelTop, 16);
    layout.readoutTop = layout.labelTop - layout.readoutHeight;
    layout.barHeight = layout.readoutTop - juce::jmin (layout.readoutTop, 4);

    const bool one = channels == 1;
    layout.columnWidth = one ? 14 : 9;
    const int span = one ? 17 : 24;
    // Centres a block span + 33 pixels wide: 18 pixels before the first column, then the columns,
    // then the scale text.
    layout.x0 = (w - (span + 33)) / 2;

    layout.leds = ledCount (layout.barHeight);
    layout.pitch = (float) layout.barHeight / (float) layout.leds;
    // Leaves a 2-pixel gap between LEDs, but never lets an LED fall below 2 pixels high.
    layout.ledHeight = juce::jmax (layout.pitch - 2.0f, 2.0f);
    return layout;
}

juce::Rectangle<float> Meter::Layout::led (int column, int j, bool fromTop) const
{
    const float columnX = (float) (x0 + 18 + column * (columnWidth + 3));
    // Reduction LEDs count down from the top; level LEDs count up from the bottom. The +1 centres
    // each LED in its pitch.
    const float y = fromTop ? (float) j * pitch : (float) barHeight - (float) (j + 1) * pitch;
    return { columnX, y + 1.0f, (float) columnWidth, ledHeight };
}

void Meter::ledColours (int c, const Layout& layout, std::vector<juce::Colour>& into) const
{
    float thresholds[16];

    // In level mode each threshold is capped at top minus 0.1 dB per step below the last. With top
    // at -6, entry 10 becomes -6.5 and entry 14 becomes -6.1, so the scale still rises to top.
    for (int k = 0; k < 16; ++k)
    {
        if (mode == reduction)
            thresholds[k] = reductions[k];
        else
            thresholds[k] = k < 15 ? juce::jmin (levels[k], top - 0.1f * (float) (15 - k)) : top;
    }

    const int n = layout.leds;
    into.resize ((size_t) n);

    for (int j = 0; j < n; ++j)
    {
        // Maps LED j onto the 16-entry table. With 40 LEDs, j = 0 gives t = -0.3 and clamps to
        // entry 0, and j = 39 gives t = 15.3 and clamps to entry 15. With exactly 16 LEDs, t
        // equals j.
        const float t = ((float) j + 0.5f) * 16.0f / (float) n - 0.5f;
        const int below = (int) std::floor (t);
        const int lo = juce::jlimit (0, 15, below);
        const int hi = juce::jmin (juce::jmax (below, 0), 14) + 1;
        const float frac = juce::jlimit (0.0f, 1.0f, t - (float) lo);
        const float threshold = thresholds[lo] + (thresholds[hi] - thresholds[lo]) * frac;

        juce::Colour colour = unlit;

        if (bars[c] >= threshold)
        {
            if (mode == reduction)
            {
                colour = qvl::style::colours::meterAmber;
            }
            else
            {
                // Table position 10 (-6 dB) and above is amber, position 15 is red, and the rest
                // are green.
                const int r = nearestEven (t);
                colour = r >= 15 ? qvl::style::colours::meterRed
                                 : (r >= 10 ? qvl::style::colours::meterAmber : qvl::style::colours::meterGreen);
            }
        }

        into[(size_t) j] = colour;
    }
}

void Meter::repaintChangedLeds()
{
    const auto layout = layOut();

    for (int c = 0; c < channels; ++c)
    {
        auto& asked = askedLeds[(size_t) c];
        auto& fresh = freshLeds[(size_t) c];
        ledColours (c, layout, fresh);

        // The asked list is empty (first tick, or after resized) or the LED count changed, so the
        // whole column repaints.
        if (asked.size() != fresh.size())
        {
            repaint (juce::Rectangle<float> ((float) (layout.x0 + 18 + c * (layout.columnWidth + 3)), 0.0f,
                                             (float) layout.columnWidth, (float) layout.barHeight + 2.0f)
                         .getSmallestIntegerContainer());
        }
        else
        {
            // One area over the run of LEDs that changed: a moving bar changes a few next to each other.
            juce::Rectangle<float> changed;

            for (size_t j = 0; j < fresh.size(); ++j)
                if (fresh[j] != asked[j])
                    changed = changed.isEmpty() ? layout.led (c, (int) j, mode == reduction)
                                                : changed.getUnion (layout.led (c, (int) j, mode == reduction));

            // A pixel around it: JUCE's fill of a shape whose edge meets the clip's rounds that edge
            // differently from one drawn whole.
            if (! changed.isEmpty())
                repaint (changed.getSmallestIntegerContainer().expanded (1));
        }

        // The swap reuses both vectors' storage on the next tick.
        std::swap (asked, fresh);
    }
}

void Meter::paint (juce::Graphics& g)
{
    // Draws the box's recess under the meter first, since the meter is opaque inside a box.
    qvl::paintParentBehind (*this, g, getLocalBounds());

    const auto layout = layOut();
    const int w = getWidth();

    // Texts are drawn only where the repaint reaches them: a moving bar repaints a few LEDs.
    const auto reaches = [&g] (juce::Rectangle<int> area) { return g.clipRegionIntersects (area.expanded (3)); };

    if (label.isNotEmpty() && reaches ({ 0, layout.labelTop, w, getHeight() - layout.labelTop }))
    {
        g.setColour (qvl::style::colours::faint);
        g.setFont (printed (10.83f, 0.1f));
        g.drawText (label, 0, layout.labelTop, w, getHeight() - layout.labelTop, juce::Justification::centred, false);
    }

    if (reaches ({ 0, layout.readoutTop, w, layout.readoutHeight }))
    {
        g.setColour (readoutColour());
        g.setFont (printed (12.32f, 0.02f));
        g.drawText (readoutText(), 0, layout.readoutTop, w, layout.readoutHeight, juce::Justification::centredBottom, false);
    }

    const float barHeight = (float) layout.barHeight;

    for (int c = 0; c < channels; ++c)
    {
        // Recomputes the colours from the current bars into the scratch list, so paint never
        // depends on what repaintChangedLeds last stored.
        ledColours (c, layout, freshLeds[(size_t) c]);

        for (int j = 0; j < layout.leds; ++j)
        {
            const auto led = layout.led (c, j, mode == reduction);

            if (! reaches (led.getSmallestIntegerContainer()))
                continue;

            g.setColour (freshLeds[(size_t) c][(size_t) j]);
            g.fillRoundedRectangle (led, 0.6f);
        }
    }

    const int span = channels == 1 ? 17 : 24;
    // The level marks print -54, -30, -12, -3 and 0. The reduction marks print 1, 4, 10, 16 and
    // 24.
    const float* table = mode == reduction ? reductions : levels;
    static constexpr int levelMarks[] { 0, 4, 8, 12, 15 };
    static constexpr int reductionMarks[] { 1, 5, 9, 12, 15 };
    const auto scaleFont = printed (9.52f, 0.02f);
    g.setColour (qvl::style::colours::faint);

    for (const int k : mode == reduction ? reductionMarks : levelMarks)
    {
        const float step = barHeight / 16.0f;
        // Each mark sits at the centre of its sixteenth of the bar, whatever the LED count. For a
        // 160-pixel bar, level mark 0 is centred at y = 155.
        const float centre = mode == reduction ? ((float) k + 0.5f) * step : barHeight - ((float) k + 0.5f) * step;
        const juce::Rectangle<float> area ((float) (layout.x0 + span + 17), centre - 5.0f, 18.0f, 10.0f);

        if (! reaches (area.getSmallestIntegerContainer()))
            continue;

        g.setFont (scaleFont);
        g.drawText (juce::String (juce::roundToInt (table[k])), area, juce::Justification::centredLeft, false);
    }
}

// Null entries are dropped, so a box can be given meters that may be absent.
MeterBox::MeterBox (juce::String boxTitle, std::initializer_list<Meter*> boxMeters)
    : title (std::move (boxTitle)),
      meters ([&boxMeters] {
          std::vector<Meter*> present;

          for (auto* meter : boxMeters)
              if (meter != nullptr)
                  present.push_back (meter);

          return present;
      }())
{
    for (auto* meter : meters)
        addAndMakeVisible (meter);
}

void MeterBox::setLampLabel (juce::String newLabel)
{
    lampLabel = std::move (newLabel);
    repaint();
}

void MeterBox::setLamp (int state)
{
    // An unchanged state returns early and skips the repaint.
    if (state == lamp)
        return;

    lamp = state;
    repaint();
}

void MeterBox::resized()
{
    // Splits the width between 6-pixel sides into equal shares. With 100 pixels inside and 3
    // meters, each gets 33 and 1 pixel stays unused. Meters start under the 26-pixel title row and
    // leave 8 pixels below.
    const int inner = juce::jmax (getWidth() - 12, 0);
    const int share = inner / juce::jmax ((int) meters.size(), 1);
    const int height = juce::jmax (getHeight() - 34, 0);
    int x = 6;

    for (auto* meter : meters)
    {
        const int width = juce::jmin (inner - (x - 6), share);
        meter->setBounds (x, 26, width, height);
        x += width;
    }
}

void MeterBox::paint (juce::Graphics& g)
{
    // Multiplying the hash by 4 leaves the low two bits for the lamp state, which the cached
    // drawing also depends on.
    const auto key = (juce::uint64) lampLabel.hashCode64() * 4 + (juce::uint64) lamp;
    box.draw (g, getLocalBounds(), key, [this] (juce::Graphics& cached) { paintBox (cached); });
}

void MeterBox::paintBox (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    constexpr float corner = 2.8f;

    qvl::drawRecess (g, getLocalBounds().toFloat(), corner);
    g.setColour (qvl::style::colours::panelEdge);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0), corner, 1.0f);

    const int tw = juce::jmax (w - 20, 0);
    const int th = juce::jmin (juce::jmax (h - 16, 0), 12);
    g.setColour (qvl::style::colours::muted);
    g.setFont (printed (10.83f, 0.1f));
    g.drawText (title, 10, 8, tw, th, juce::Justification::centredLeft, false);

    if (lampLabel.isEmpty())
        return;

    // When tw is at least 9, the square spans tw + 1 to tw + 10, so its right edge meets the title
    // area's right edge. It is centred vertically in the title row.
    const int a = juce::jmin (tw, 9);
    const juce::Rectangle<float> square ((float) (tw - (a + (9 - a) / 2) + 10), (float) (8 + (th - 9) / 2), 9.0f, 9.0f);
    juce::Colour labelColour = qvl::style::colours::faint;

    if (lamp == 1 || lamp == 2)
    {
        const auto colour = lamp == 1 ? qvl::style::colours::meterAmber : qvl::style::colours::meterRed;
        juce::Path path;
        path.addRoundedRectangle (square, 0.8f);
        // A lit lamp gets an 8-pixel glow in its own colour, and its label takes that colour too.
        qvl::drawShadowForPath (g, juce::DropShadow (colour.withAlpha ((juce::uint8) 0xcc), 8, {}), path);
        g.setColour (colour);
        g.fillPath (path);
        labelColour = colour;
    }
    else
    {
        g.setColour (unlit);
        g.fillRoundedRectangle (square, 0.8f);
    }

    g.setColour (labelColour);
    g.setFont (printed (10.26f, 0.1f));
    // Right-aligned text that stops 5 pixels short of the square.
    g.drawText (lampLabel, 10, 8, tw - a - juce::jmin (tw - a, 5), th, juce::Justification::centredRight, false);
}
