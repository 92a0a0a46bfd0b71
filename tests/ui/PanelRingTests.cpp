#include "panels/DeEsserPanel.h"
#include "panels/EqPanel.h"

#include "GuiHarness.h"
#include "support/TestProcessor.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

// The EQ and de-esser panels each drain one of the processor's sample rings into an analyser on
// their tick. Here the test is the ring's producer, as the audio thread would be.
namespace
{
struct Reader
{
    const char* name;
    std::function<std::unique_ptr<StagePanel> (VoiceProcessor&)> make;
    std::function<pelk::AudioFifo& (VoiceProcessor&)> ring;
    std::function<pelk::SpectrumAnalyser& (StagePanel&)> analyser;
};

const std::vector<Reader>& readers()
{
    static const std::vector<Reader> all {
        { "EQ",
          [] (VoiceProcessor& p) { return std::make_unique<EqPanel> (p); },
          [] (VoiceProcessor& p) -> pelk::AudioFifo& { return p.eqFifo; },
          [] (StagePanel& panel) -> pelk::SpectrumAnalyser& { return static_cast<EqPanel&> (panel).curve.analyser; } },
        { "de-esser",
          [] (VoiceProcessor& p) { return std::make_unique<DeEsserPanel> (p); },
          [] (VoiceProcessor& p) -> pelk::AudioFifo& { return p.deEsserFifo; },
          [] (StagePanel& panel) -> pelk::SpectrumAnalyser& { return static_cast<DeEsserPanel&> (panel).sibilanceView.analyser; } },
    };

    return all;
}

std::unique_ptr<VoiceProcessor> processorAt (double rate)
{
    // A processor that was never prepared reports a sample rate of 0.
    return rate > 0.0 ? makeProcessor (Builds::application, rate, 512) : std::make_unique<VoiceProcessor> (Builds::application);
}

// Readings the panels must not trip over: the EQ reads none, the de-esser shows non-numbers as none.
VoiceProcessor::MeterReadings unreadableReadings()
{
    VoiceProcessor::MeterReadings readings;
    std::fill (std::begin (readings.gainReduction), std::end (readings.gainReduction), std::numeric_limits<float>::quiet_NaN());
    return readings;
}

// What the window should hold: everything it saw, oldest first, then the tick's silence; the
// newest 2048 of that.
std::vector<float> expectedWindow (const std::vector<float>& old, const std::vector<float>& pushed, int silence)
{
    auto all = old;
    all.insert (all.end(), pushed.begin(), pushed.end());
    all.insert (all.end(), (size_t) silence, 0.0f);
    return { all.end() - pelk::SpectrumAnalyser::fftSize, all.end() };
}
} // namespace

TEST (PanelRing, EachTickSlidesInWhatCameOrThirtyThreeMillisecondsOfSilence)
{
    constexpr int window = pelk::SpectrumAnalyser::fftSize;

    struct Case
    {
        double rate;
        int pushed;
        int silence; // the zeros expected to slide in
        const char* what;
    };

    for (const auto& c : { Case { 48000.0, 100, 0, "100 samples keep the newest 1948 old ones" },
                           Case { 48000.0, 2048, 0, "a whole window replaces it" },
                           Case { 48000.0, 5000, 0, "4096 and then 904: the newest 2048 of the 5000" },
                           Case { 48000.0, 32767, 0, "a full ring, eight pulls" },
                           Case { 48000.0, 0, 1584, "silence at 48 kHz" },
                           Case { 44100.0, 0, 1455, "silence at 44.1 kHz" },
                           Case { 96000.0, 0, 3168, "silence at 96 kHz clears the window" },
                           Case { 62100.0, 0, 2049, "from about 62.1 kHz one silent tick clears it" },
                           Case { 0.0, 0, 0, "no sample rate yet: nothing slides" },
                           Case { 0.0, 100, 0, "no sample rate yet: what came still slides in" } })
    {
        for (const auto& reader : readers())
        {
            SCOPED_TRACE (juce::String (reader.name) + ", " + c.what);

            auto processor = processorAt (c.rate);
            auto panel = reader.make (*processor);
            auto& analyser = reader.analyser (*panel);
            auto& ring = reader.ring (*processor);

            // Distinct values throughout: the old window counts down from -1, new samples up from 1.
            std::vector<float> old ((size_t) window), pushed ((size_t) c.pushed);

            for (size_t i = 0; i < old.size(); ++i)
                old[i] = -1.0f - (float) i / (float) window;

            for (size_t i = 0; i < pushed.size(); ++i)
                pushed[i] = 1.0f + (float) i / 65536.0f;

            std::copy (old.begin(), old.end(), analyser.input);
            ring.push (pushed.data(), c.pushed);
            ASSERT_EQ (ring.getNumReady(), c.pushed);

            panel->refresh (unreadableReadings(), 0.0f);

            const auto expected = expectedWindow (old, pushed, c.silence);
            EXPECT_TRUE (std::equal (expected.begin(), expected.end(), analyser.input));
            EXPECT_EQ (ring.getNumReady(), 0);

            // The tick analyses what the window holds; without a sample rate it skips the analysis
            // and the levels keep their start value.
            const auto loudest = *std::max_element (std::begin (analyser.levels), std::end (analyser.levels));
            const auto sounding = std::any_of (expected.begin(), expected.end(), [] (float s) { return s != 0.0f; });

            if (c.rate > 0.0 && sounding)
                EXPECT_GT (loudest, -100.0f);
            else
                EXPECT_EQ (loudest, -100.0f);
        }
    }
}

// Two silent ticks at 48 kHz (3168 zeros) leave nothing of the last sound in the window.
TEST (PanelRing, TwoSilentTicksAtFortyEightKilohertzSilenceTheWindow)
{
    for (const auto& reader : readers())
    {
        SCOPED_TRACE (reader.name);
        auto processor = processorAt (48000.0);
        auto panel = reader.make (*processor);
        auto& analyser = reader.analyser (*panel);

        std::fill (std::begin (analyser.input), std::end (analyser.input), 0.5f);
        panel->refresh ({}, 0.033f);
        EXPECT_EQ (std::count (std::begin (analyser.input), std::end (analyser.input), 0.0f), 1584);

        panel->refresh ({}, 0.033f);
        EXPECT_EQ (std::count (std::begin (analyser.input), std::end (analyser.input), 0.0f), 2048);
    }
}
