/*
 * Draws the loudness end of the slim strip and keeps it current from the meter readings. refresh
 * lets two peak columns fall toward the latest output peaks, rebuilds the loudness and true-peak
 * texts on a 0.25 s countdown and follows the switch parameter for the LED. It repaints only when
 * something shown has changed. paint places the LED, the name, the columns and the texts at fixed
 * pixel positions. isInLed and isInTitle mirror those positions for mouseDown, which toggles or
 * solos the switch or asks for the panel to open.
 */
#include "editor/SlimReadout.h"

#include "components/Meters.h"
#include "editor/SlimStage.h"
#include "kit/Fonts.h"
#include "kit/Palettes.h"
#include "panels/PanelReadings.h"

#include <cmath>

namespace
{
namespace colours = qvl::style::colours;

const juce::Colour unlit { 0xff2a2b31 };

// The columns rest at -100 dB, and the texts treat readings at or below -99 as no value.
constexpr float floorDb = -100.0f, noValueDb = -99.0f;
constexpr float fallDbPerSecond = 24.0f, shownStepDb = 0.01f, overMarginDb = 0.05f;
constexpr float textSeconds = 0.25f;
constexpr int segments = 16;
constexpr int columnsWidth = 19, columnWidth = 8, columnGap = 3, textGap = 14;
constexpr float corner = 2.8f;

juce::Font printed (float height, int weight, float kerning)
{
    return qvl::style::fonts::printed (height, weight).withExtraKerningFactor (kerning);
}

float peakToDb (float peak) noexcept
{
    const auto p = panelReadings::orSilence (peak);
    // Non-positive peaks read as the floor. Example: 0.5 gives 20·log10(0.5) ≈ -6.0 dB, and
    // 0.000001 gives -120, which is raised to -100.
    return p > 0.0f ? juce::jmax (20.0f * std::log10 (p), floorDb) : floorDb;
}
} // namespace

namespace Slim
{
Readout::Readout (VoiceProcessor& p)
    : processor (p),
      switchValue (p.apvts.getRawParameterValue ("loudnessOn"))
{
}

Readout::~Readout() = default;

juce::String Readout::shortTermTextFor (float lufs)
{
    // One decimal is printed. NaN fails the comparison and infinities fail isfinite, so they show
    // the placeholder.
    return lufs > noValueDb && std::isfinite (lufs) ? juce::String (lufs, 1) : juce::String ("--.-");
}

juce::String Readout::truePeakTextFor (float dbtp)
{
    return dbtp > noValueDb && std::isfinite (dbtp) ? juce::String (dbtp, 1) : juce::String ("-inf");
}

void Readout::refresh (const VoiceProcessor::MeterReadings& readings, float seconds)
{
    // A missing switch parameter reads as off.
    const auto on = switchValue != nullptr && switchValue->load() > 0.5f;
    auto changed = on != lit;
    lit = on;

    for (int c = 0; c < 2; ++c)
    {
        // The peak is held with a linear fall: a higher reading jumps up at once, otherwise the
        // value drops 24 dB per second. Example: at -10 dB, a 0.033 s tick and a -40 dB reading
        // give about -10.8.
        const auto next = juce::jmax (peakDb[c] - fallDbPerSecond * seconds, peakToDb (readings.outputPeak[c]));
        // Moves of 0.01 dB or less do not repaint on their own.
        changed = changed || std::abs (next - peakDb[c]) > shownStepDb;
        peakDb[c] = next;
    }

    // The countdown starts at 0, so the first refresh builds the texts at once. After that it is
    // reset to 0.25 s rather than carrying the overshoot.
    countdown -= seconds;

    if (countdown <= 0.0f)
    {
        countdown = textSeconds;

        const auto shortTerm = shortTermTextFor (readings.shortTermLufs);
        const auto truePeak = truePeakTextFor (readings.truePeakDb);

        if (shortTerm != shortTermText || truePeak != truePeakText)
        {
            shortTermText = shortTerm;
            truePeakText = truePeak;
            changed = true;
        }

        // Checked on every rebuild, not only when the peak moved: the ceiling may change under a held peak.
        const auto over = readings.truePeakDb > readings.ceilingDb + overMarginDb;
        // Over means more than 0.05 dB above the ceiling: with a -1.0 ceiling, -0.9 counts but
        // -0.97 does not.
        changed = changed || over != overCeiling;
        overCeiling = over;
    }

    if (changed)
        repaint();
}

void Readout::setOpen (bool shouldBeOpen)
{
    if (open != shouldBeOpen)
    {
        open = shouldBeOpen;
        repaint();
    }
}

bool Readout::isInLed (juce::Point<int> p)
{
    // The LED's hit box is 20 px square and surrounds the halo drawn at x 41..53, y 10..22.
    return p.x >= 37 && p.x <= 56 && p.y >= 6 && p.y <= 25;
}

bool Readout::isInTitle (juce::Point<int> p) const
{
    // The name's hit band runs from the LED to the right end of the drawn name's box; the floor of
    // 33 keeps a hit area on very narrow readouts.
    return p.x >= 57 && p.y >= 8 && p.y <= 23 && p.x < juce::jmax (getWidth() - 20, 33) + 10;
}

void Readout::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();

    if (isInLed (position))
    {
        // With Alt held, the press only solos, and does nothing when no solo handler is set; it
        // never toggles.
        if (e.mods.isAltDown())
        {
            if (onSolo != nullptr)
                onSolo ("loudnessOn");
        }
        else
        {
            toggleSwitch (processor.apvts, "loudnessOn");
        }
    }
    else if (isInTitle (position) && onOpen != nullptr)
    {
        onOpen();
    }
}

void Readout::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    // The inner area leaves 10 px at each side and 8 px at the top and bottom, and never goes
    // below zero.
    const auto iw = juce::jmax (w - 20, 0), ih = juce::jmax (h - 16, 0);

    paintColumns (g, iw, ih);

    if (lit)
    {
        g.setColour (colours::output.withAlpha ((juce::uint8) 0x59));
        g.fillRoundedRectangle (41.0f, 10.0f, 12.0f, 12.0f, 1.6f);
    }

    g.setColour (lit ? colours::output : unlit);
    g.fillRoundedRectangle (43.0f, 12.0f, 8.0f, 8.0f, 1.0f);

    g.setColour (lit ? colours::text : colours::muted);
    g.setFont (printed (11.2f, 2, 0.02f));
    g.drawText ("LOUDNESS", 57, 8, juce::jmax (w - 20, 33) - 47, 16, juce::Justification::centredLeft, false);

    paintTexts (g, iw, ih);

    if (open)
    {
        g.setColour (colours::output);
        // The 1.5 px outline is inset by half its width so it stays inside the bounds.
        g.drawRoundedRectangle (0.75f, 0.75f, juce::jmax ((float) w - 1.5f, 0.0f), juce::jmax ((float) h - 1.5f, 0.0f),
                                corner, 1.5f);
    }
}

void Readout::paintColumns (juce::Graphics& g, int iw, int ih)
{
    // The inner height is split into sixteen equal steps, and each segment is 2 px shorter than
    // its step but at least 2 px.
    const auto step = (float) ih / (float) segments;
    const auto segment = juce::jmax (step - 2.0f, 2.0f);
    // The columns share up to 19 px (left 8, gap 3, right 8); a narrower area takes width from the
    // right column first, then from the gap.
    const auto both = juce::jmin (iw, columnsWidth);
    const auto leftWidth = juce::jmin (iw, columnWidth);
    const auto gap = juce::jmin (both - leftWidth, columnGap);
    const auto rightWidth = juce::jmin (both - leftWidth - gap, columnWidth);
    const int xs[2] { 10, 10 + leftWidth + gap };
    const int widths[2] { leftWidth, rightWidth };

    for (int c = 0; c < 2; ++c)
    {
        const auto x = (float) xs[c], width = (float) widths[c];

        for (int i = 0; i < segments; ++i)
        {
            // Segment i lights when the held peak reaches Meter::levels[i]. Index 0 is drawn
            // lowest; 0..9 are green, 10..14 amber and 15 red.
            const auto on = peakDb[c] >= Meter::levels[i];
            const auto litColour = i == segments - 1 ? colours::meterRed : i >= 10 ? colours::meterAmber : colours::meterGreen;
            g.setColour (on ? litColour : unlit);
            // Example: with ih 96 the step is 6, so segment 0 spans y 99 to 103.
            g.fillRoundedRectangle (x, (float) ih + 9.0f - (float) (i + 1) * step, width, segment, 0.6f);
        }
    }
}

void Readout::paintTexts (juce::Graphics& g, int iw, int ih)
{
    const auto both = juce::jmin (iw, columnsWidth);
    // The texts start after the columns and a gap of up to 14 px; iw 120 gives x 43 and width 87.
    const auto gap = juce::jmin (iw - both, textGap);
    const auto x = 10 + both + gap;
    const auto width = iw - both - gap;

    // The text rows begin 20 px into the inner area, below the name.
    auto y = 8 + juce::jmin (ih, 20);
    auto left = ih - juce::jmin (ih, 20);
    // Each row takes what height is left, so once the area runs out the later rows are zero high
    // and draw nothing.
    const auto row = [&] (int height)
    {
        const auto taken = juce::jmin (height, left);
        const juce::Rectangle<int> r (x, y, width, taken);
        y += taken;
        left -= taken;
        return r;
    };

    g.setColour (lit ? colours::text : colours::faint);
    g.setFont (printed (24.64f, 2, 0.02f));
    g.drawText (lit ? shortTermText : juce::String ("OFF"), row (28), juce::Justification::centredLeft, false);

    g.setColour (colours::faint);
    g.setFont (printed (9.12f, 1, 0.1f));
    g.drawText ("LUFS SHORT-TERM", row (11), juce::Justification::topLeft, false);

    // A 9 px spacer row separates the loudness from the peak.
    row (9);

    g.setColour (colours::muted);
    g.setFont (printed (9.69f, 1, 0.1f));
    g.drawText ("PEAK", row (12), juce::Justification::topLeft, false);

    const auto peakRow = row (22);
    g.setColour (! lit ? colours::faint : overCeiling ? colours::meterRed : colours::text);
    g.setFont (printed (16.8f, 2, 0.02f));
    g.drawText (lit ? truePeakText : juce::String ("-"), peakRow, juce::Justification::centredLeft, false);

    g.setColour (colours::faint);
    g.setFont (printed (9.12f, 1, 0.1f));
    // The unit is drawn right-aligned in the same row as the peak value.
    g.drawText ("dBTP", peakRow, juce::Justification::centredRight, false);
}
} // namespace Slim
