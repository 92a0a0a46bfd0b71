/*
 * Renders the loudness strip in its Auto, Measure, Audiobook-check and Off states, and the output
 * panel, to PNG pictures for a person to look at. Each test builds a processor with loudness
 * switched on, wraps the component in a Backdrop, feeds it fixed meter readings through refresh
 * and then renders it at scale 2. Backdrop supplies the editors' look-and-feel and the window
 * colour. The few expectations check the status text or panel state, so that a picture is never
 * written from a state other than the one its name promises.
 */
#include "components/LoudnessStrip.h"
#include "components/OutputPanel.h"
#include "kit/LookAndFeel.h"
#include "kit/Palettes.h"

#include "GuiHarness.h"
#include "SyntheticMouse.h"
#include "support/TestProcessor.h"

// Pictures for a person to look at, in the build's ui-snapshots folder: the strip in its modes and
// the output panel, drawn through the editors' look-and-feel on the window colour.
namespace
{
class Backdrop : public juce::Component
{
public:
    explicit Backdrop (juce::Component& c) : content (c)
    {
        setLookAndFeel (&lookAndFeel);
        addAndMakeVisible (content);
    }

    // Detaches the look-and-feel here because the lookAndFeel member is destroyed right after this
    // body, while the component still points at it.
    ~Backdrop() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (qvl::style::colours::window); }
    // The 8-pixel inset turns the 166 x 616 backdrop into a 150 x 600 strip, the size the unit
    // tests lay out.
    void resized() override { content.setBounds (getLocalBounds().reduced (8)); }

private:
    qvl::LookAndFeel lookAndFeel;
    // Not owned; each test declares the content before its Backdrop, so the content outlives it.
    juce::Component& content;
};

// Auto-mode readings with the true peak of -2.1 dBTP below the -1 dBTP ceiling and 3.4 dB of gain
// in force.
VoiceProcessor::MeterReadings riding()
{
    VoiceProcessor::MeterReadings r;
    r.shortTermLufs = -15.2f;
    r.ridingLufs = -16.4f;
    r.autoGainDb = 3.4f;
    r.truePeakDb = -2.1f;
    r.ceilingDb = -1.0f;
    r.inputPeak[0] = 0.31f;
    r.inputPeak[1] = 0.28f;
    r.outputPeak[0] = 0.72f;
    r.outputPeak[1] = 0.69f;
    return r;
}

class LoudnessPictures : public ::testing::Test
{
protected:
    // Every picture starts with the loudness stage on; StripOff turns it off itself.
    LoudnessPictures() { setPlain (*processor, "loudnessOn", 1.0f); }

    std::unique_ptr<VoiceProcessor> processor = makeProcessor();
};
} // namespace

TEST_F (LoudnessPictures, StripInAuto)
{
    LoudnessStrip strip (*processor);
    Backdrop backdrop (strip);
    backdrop.setSize (166, 616);

    // Ten ticks of 0.033 s make 0.33 s, longer than the quarter second the big number holds, so
    // the picture shows settled values.
    for (int i = 0; i < 10; ++i)
        strip.refresh (riding(), 0.033f);

    EXPECT_EQ (strip.getStatus(), "RIDING THE LEVEL");
    uitest::writePng (uitest::render (backdrop, 166, 616, 2.0f), "LoudnessStripAuto");
}

TEST_F (LoudnessPictures, StripInMeasure)
{
    setPlain (*processor, "loudnessMode", 1.0f);
    setPlain (*processor, "loudnessTarget", 4.0f);
    setPlain (*processor, "loudnessCustom", -20.0f);
    LoudnessStrip strip (*processor);
    Backdrop backdrop (strip);
    backdrop.setSize (166, 616);
    // One empty tick first, because the MEASURE button only appears with the layout that a tick
    // gives Measure mode.
    strip.refresh ({}, 0.033f);
    uitest::SyntheticMouse (strip.measureButton).click();
    // Clears the restart flag the click raised; while it is set, the strip treats the readings as
    // an old measurement and shows none.
    processor->resetIntegrated = false; // as the audio thread takes it

    auto r = riding();
    r.integratedLufs = -21.3f;
    r.measuredSeconds = 12.4f;

    for (int i = 0; i < 10; ++i)
        strip.refresh (r, 0.033f);

    EXPECT_EQ (strip.getStatus(), "MEASURING 12 S");
    uitest::writePng (uitest::render (backdrop, 166, 616, 2.0f), "LoudnessStripMeasure");
}

TEST_F (LoudnessPictures, StripInAutoWithTheAudiobookCheck)
{
    setPlain (*processor, "loudnessTarget", 3.0f);
    // Runs the processor's pending update, so the Audiobook rule has already moved the ceiling
    // before the strip is built.
    processor->handleUpdateNowIfNeeded();
    LoudnessStrip strip (*processor);
    Backdrop backdrop (strip);
    backdrop.setSize (166, 616);
    strip.refresh ({}, 0.033f); // CHECK shows from the first tick on Audiobook
    uitest::SyntheticMouse (strip.checkButton).click();
    EXPECT_TRUE (processor->checkRunning.load());

    auto r = riding();
    r.checkRmsDb = -20.4f;
    r.checkNoiseDb = -63.0f;
    // The peak is 0.6 dB under a -3 dBTP ceiling, the case the Audiobook check judges.
    r.truePeakDb = -3.6f;
    r.ceilingDb = -3.0f;

    for (int i = 0; i < 10; ++i)
        strip.refresh (r, 0.033f);

    uitest::writePng (uitest::render (backdrop, 166, 616, 2.0f), "LoudnessStripAudiobook");
}

TEST_F (LoudnessPictures, StripOff)
{
    LoudnessStrip strip (*processor);
    Backdrop backdrop (strip);
    backdrop.setSize (166, 616);
    strip.refresh (riding(), 0.033f);
    // Switched off after the tick, so the veil falls over the strip's last riding picture.
    setPlain (*processor, "loudnessOn", 0.0f);
    uitest::writePng (uitest::render (backdrop, 166, 616, 2.0f), "LoudnessStripOff");
}

// As the application shows it: shadow margins 6, the strip's own margin 6.
TEST_F (LoudnessPictures, OutputPanel)
{
    setPlain (*processor, "loudnessMode", 1.0f);
    OutputPanel panel (*processor);
    panel.setShadowMargins (6, 6);
    panel.loudness.setShadowMargin (6);
    Backdrop backdrop (panel);
    // The 8-pixel inset leaves the panel 320 x 620.
    backdrop.setSize (336, 636);

    // An active base in Measure mode, with 40 s of integrated loudness, gives the panel a finished
    // measurement to show.
    processor->baseActive = true;
    auto r = riding();
    r.integratedLufs = -17.3f;
    r.measuredSeconds = 40.0f;
    r.outputPeak[0] = 0.93f;

    for (int i = 0; i < 10; ++i)
        panel.refresh (r, 0.033f);

    EXPECT_EQ (panel.meters.lamp, 1);
    EXPECT_FALSE (panel.level.slider.isEnabled());
    uitest::writePng (uitest::render (backdrop, 336, 636, 2.0f), "OutputPanel");
}
