/*
 * Builds the three-band EQ panel: an interactive curve fed by the processor's eqFifo, a high-pass
 * switch over the curve's corner and a grid of nine knobs. The knob rows are FREQ, BW and GAIN,
 * and the columns are LOW, MID and HIGH; the panel paints those captions itself. layOut computes
 * the caption rectangles that paint reads. Each refresh drains the ring into the curve's analyser
 * and repaints the curve only while sound shows, once after it falls silent, or on a change. It
 * also keeps the switch's text showing the high-pass frequency.
 */
#include "panels/EqPanel.h"

#include "engine/parameters/ParamIDs.h"
#include "kit/AreaPainter.h"
#include "kit/Fonts.h"
#include "kit/Help.h"
#include "kit/Palettes.h"

#include <algorithm>
#include <array>

namespace
{
constexpr int curveHeight = 140;
constexpr int hpfInset = 8, hpfWidth = 88, hpfHeight = 20;
constexpr int gapUnderCurve = 14, captionHeight = 16;
// Width of the row captions' column on the left; the three knob columns share the rest.
constexpr int labelColumnWidth = 36;
// Heights taken off each row: the captions lose 36 pixels and the knobs 14.
constexpr int rowCaptionTrim = 36, knobTrim = 14;

// The band levels count as sound above this; below it the spectrum has fallen silent.
constexpr float liveLevelDb = -84.0f;

// Silence slid in on a tick that brought no samples, so a stopped voice decays on the display.
constexpr double silentTickSeconds = 0.033;

// Band names for the help texts, indexed like the knob arrays.
const char* const bandNames[3] { "Low", "Mid", "High" };
const char* const columnTexts[3] { "LOW", "MID", "HIGH" };
const char* const rowTexts[3] { "FREQ", "BW", "GAIN" };
} // namespace

// The curve asks the processor for the sample rate through a reference, so the processor must
// outlive the panel.
EqPanel::EqPanel (VoiceProcessor& processor)
    : StagePanel (processor.apvts, "eqOn", "3-Band EQ", qvl::style::colours::equaliser),
      curve (processor.apvts, processor.eqFifo, [&processor] { return processor.getSampleRate(); }),
      state (processor.apvts)
{
    addAndMakeVisible (curve);
    pelk::setHelp (curve, "EQ Curve",
                   "The three bands and the high-pass added up, over a live picture of the voice. Drag a dot to move its "
                   "band (sideways = frequency, up/down = gain); mouse wheel on a dot = bandwidth; double-click = gain "
                   "back to 0.");

    hpfButton.getProperties().set ("voiceStyle", "screen");
    hpfButton.getProperties().set ("pelkArcColour", (juce::int64) colour.getARGB());
    hpfButton.setClickingTogglesState (true);

    // Attached only when the parameter exists; otherwise the switch toggles without being
    // connected to any parameter.
    if (state.getParameter ("eqHighPass") != nullptr)
        hpfAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, "eqHighPass", hpfButton);

    addAndMakeVisible (hpfButton);
    pelk::setHelp (hpfButton, "High-Pass Filter",
                   "Removes rumble, handling noise and the low thump of P and B sounds below its frequency (gently, 12 dB "
                   "per octave). Drag its dot on the curve to set the frequency: 60-100 Hz suits most voices.");

    // Each band gets one knob per row, in the order of ParamIDs' arrays; only the gain knobs are
    // built with true as the last argument.
    for (size_t b = 0; b < 3; ++b)
    {
        frequencyKnobs[b] = std::make_unique<qvl::Knob> (state, ParamIDs::eqFrequency[b], juce::String(), colour, false);
        bandwidthKnobs[b] = std::make_unique<qvl::Knob> (state, ParamIDs::eqBandwidth[b], juce::String(), colour, false);
        gainKnobs[b] = std::make_unique<qvl::Knob> (state, ParamIDs::eqGain[b], juce::String(), colour, true);

        const juce::String band (bandNames[b]);
        const auto lower = band.toLowerCase();

        pelk::setHelp (*frequencyKnobs[b], band + " Frequency",
                       "The centre of the " + lower + " band - the frequency it cuts or boosts most. (Or drag its dot on the curve.)");
        pelk::setHelp (*bandwidthKnobs[b], band + " Bandwidth",
                       "How wide the " + lower + " band is, in octaves. Small = a narrow notch; large = a broad, gentle change. "
                       "(Or mouse wheel on its dot.)");
        pelk::setHelp (*gainKnobs[b], band + " Gain",
                       "How much the " + lower + " band cuts (-) or boosts (+). At 0 dB it does nothing. (Or drag its dot up "
                       "and down.)");

        addAndMakeVisible (*frequencyKnobs[b]);
        addAndMakeVisible (*bandwidthKnobs[b]);
        addAndMakeVisible (*gainKnobs[b]);
    }
}

// The members go in reverse order: the knobs (gains, bandwidths, frequencies, each high band
// first), the attachment before its button, the curve last.
EqPanel::~EqPanel() = default;

void EqPanel::paint (juce::Graphics& g)
{
    // The panel background is drawn first, so the captions sit on top of it.
    ModulePanel::paint (g);

    g.setColour (qvl::style::colours::label);
    g.setFont (qvl::style::fonts::printed (13.11f, 1).withExtraKerningFactor (0.1f));

    // A knob's or the curve's repaint seldom reaches the captions.
    for (size_t i = 0; i < 3; ++i)
        if (qvl::clipReaches (g, columnCaptions[i].toFloat()))
            g.drawText (columnTexts[i], columnCaptions[i], juce::Justification::centred, false);

    g.setFont (qvl::style::fonts::printed (11.97f, 1).withExtraKerningFactor (0.1f));

    for (size_t r = 0; r < 3; ++r)
        if (qvl::clipReaches (g, rowCaptions[r].toFloat()))
            g.drawText (rowTexts[r], rowCaptions[r], juce::Justification::centredLeft, false);
}

void EqPanel::layOut (juce::Rectangle<int> area)
{
    // The curve takes the top strip, and the switch is placed on that strip rather than beside it.
    const auto curveArea = area.removeFromTop (curveHeight);
    curve.setBounds (curveArea);

    // The switch sits on the curve's top-left corner; a curve too small for it cuts it down.
    hpfButton.setBounds (curveArea.getX() + hpfInset, curveArea.getY() + hpfInset,
                         juce::jlimit (0, hpfWidth, curveArea.getWidth() - hpfInset),
                         juce::jlimit (0, hpfHeight, curveArea.getHeight() - hpfInset));

    area.removeFromTop (gapUnderCurve);
    const auto captionStrip = area.removeFromTop (captionHeight);

    const auto labelWidth = juce::jmin (labelColumnWidth, area.getWidth());
    // With an area 301 wide each column is (301 - 36) / 3 = 88, leaving one pixel unused on the
    // right.
    const auto columnWidth = (area.getWidth() - labelWidth) / 3;
    const auto columnX = [&] (int i) { return area.getX() + labelWidth + i * columnWidth; };

    for (int i = 0; i < 3; ++i)
        columnCaptions[(size_t) i] = { columnX (i), captionStrip.getY(), columnWidth, captionStrip.getHeight() };

    // A row 100 high gives a caption 64 high and a knob 86 high; a very short row clamps both to
    // 0.
    const auto rowHeight = area.getHeight() / 3;
    // Pointers to the three knob arrays let one loop place every row.
    const std::array<std::array<std::unique_ptr<qvl::Knob>, 3>*, 3> rows { &frequencyKnobs, &bandwidthKnobs, &gainKnobs };

    for (int r = 0; r < 3; ++r)
    {
        const auto rowY = area.getY() + r * rowHeight;
        rowCaptions[(size_t) r] = { area.getX(), rowY, labelWidth, juce::jmax (0, rowHeight - rowCaptionTrim) };

        for (int i = 0; i < 3; ++i)
            (*rows[(size_t) r])[(size_t) i]->setBounds (columnX (i), rowY, columnWidth, juce::jmax (0, rowHeight - knobTrim));
    }
}

// The readings are not used, since this panel has no reduction meter.
void EqPanel::refresh (const VoiceProcessor::MeterReadings&, float seconds)
{
    auto& analyser = curve.analyser;
    const auto sampleRate = curve.sampleRate();

    // Drain the ring through a scratch area on the stack; the analyser keeps the newest 2048.
    std::array<float, pelk::AudioFifo::maxPull> pulled;
    auto total = 0;

    // Each pull returns how many samples it copied, at most the scratch size; the loop ends when
    // it returns 0.
    while (const auto n = curve.fifo.pull (pulled.data(), (int) pulled.size()))
    {
        analyser.push (pulled.data(), n);
        total += n;
    }

    // At 48 kHz a silent tick slides in 1584 zeros so that the picture decays; with a rate of 0 it
    // slides in nothing.
    if (total == 0)
        analyser.pushSilence ((int) (juce::jmax (sampleRate, 1.0) * silentTickSeconds));

    analyser.analyse (sampleRate);

    // Any single band above -84 dB counts as sound.
    const auto live = std::any_of (std::begin (analyser.levels), std::end (analyser.levels),
                                   [] (float level) { return level > liveLevelDb; });
    const auto changed = curve.readSettings();

    // Repaints while the spectrum shows something, once more after it fell silent, and on changes.
    if (live || changed || curve.sounding)
        curve.repaint();

    // Kept for the next tick: the tick after the spectrum falls silent still repaints once, so the
    // last picture is cleared.
    curve.sounding = live;

    // The text is only set when it differs, so the switch is not repainted every tick.
    if (auto* highPass = state.getParameter ("eqHighPassFrequency"))
    {
        const auto text = "HPF " + highPass->getCurrentValueAsText();

        if (text != hpfButton.getButtonText())
            hpfButton.setButtonText (text);
    }

    for (size_t b = 0; b < 3; ++b)
    {
        // No EQ knob responds to the signal; each is always given 0.
        frequencyKnobs[b]->updateGlow (0.0f, seconds);
        bandwidthKnobs[b]->updateGlow (0.0f, seconds);
        gainKnobs[b]->updateGlow (0.0f, seconds);
    }
}
