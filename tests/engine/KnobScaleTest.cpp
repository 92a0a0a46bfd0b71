#include "support/Run.h"
#include "support/Signals.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// The frequency and bandwidth knobs, set by parameter identifier in their own plug-in and measured
// on the sound: the gain of a steady probe tone, in dB, must fall in a window. Each knob is tried
// at two settings with probes at both, so that a knob that acts the wrong way, at the wrong
// frequency or on the wrong band fails.
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 480;
constexpr double lowest = -std::numeric_limits<double>::infinity();

struct ProbeCase
{
    const char* knob;
    float knobValue;
    double probeHz;
    double lowestDb, highestDb;
    const BuildConstants* build;
    std::vector<std::pair<const char*, float>> settings;
};

void PrintTo (const ProbeCase& probe, std::ostream* os)
{
    *os << probe.knob << " " << probe.knobValue << ", probe " << probe.probeHz << " Hz";
}

// Output level over input level of a -20 dBFS probe tone, after 300 ms of settling.
double probeGainDb (const ProbeCase& probe)
{
    auto processor = makeProcessor (*probe.build, rate, blockSize);

    for (const auto& [id, value] : probe.settings)
        setPlain (*processor, id, value);

    setPlain (*processor, probe.knob, probe.knobValue);
    processor->prepareToPlay (rate, blockSize);

    const auto tone = sine (probe.probeHz, 0.1f, (int) (0.5 * rate), rate);
    const auto [left, right] = run (*processor, both (tone), blockSize);
    const auto latency = (size_t) processor->getLatencySamples();
    auto in = 0.0, out = 0.0;

    for (auto n = (size_t) (0.3 * rate); n + latency < tone.size(); ++n)
    {
        in += (double) tone[n] * tone[n];
        out += (double) left[n + latency] * left[n + latency];
    }

    return 10.0 * std::log10 (out / in);
}

// A band boosted by 12 dB, at its default frequency (120 Hz, 1 kHz, 8 kHz) and 1 octave wide
// unless the knob is one of these.
std::vector<std::pair<const char*, float>> boost (const char* gainId)
{
    return { { gainId, 12.0f } };
}

// Sibilance threshold -40 dB, probes at -20 dBFS: their top end is far over it once they lie
// above the split.
const std::vector<std::pair<const char*, float>> deEsserSettings { { "deEsserThreshold", -40.0f } };
const std::vector<std::pair<const char*, float>> highPassOn { { "eqHighPass", 1.0f } };

// The models give: a +12 dB band reads +12.0 at its frequency and +1.5..+1.7 two octaves away;
// one octave from its centre it reads +2.0..+2.4 at 0.5 octaves wide and +10.4..+10.7 at 3 octaves; the high-pass reads -3.0 at its frequency, -12.3 an octave below
// and -0.01 two octaves above; the de-esser cuts a probe an octave above its split by 10.5..11.2 dB
// and one an octave below by 0.1..0.7 dB.
const std::vector<ProbeCase>& probeCases()
{
    static const std::vector<ProbeCase> cases {
        { "eqLowFrequency", 60.0f, 60.0, 11.5, 12.5, &Builds::eq, boost ("eqLowGain") },
        { "eqLowFrequency", 60.0f, 240.0, lowest, 3.0, &Builds::eq, boost ("eqLowGain") },
        { "eqLowFrequency", 240.0f, 240.0, 11.5, 12.5, &Builds::eq, boost ("eqLowGain") },
        { "eqLowFrequency", 240.0f, 60.0, lowest, 3.0, &Builds::eq, boost ("eqLowGain") },
        { "eqMidFrequency", 500.0f, 500.0, 11.5, 12.5, &Builds::eq, boost ("eqMidGain") },
        { "eqMidFrequency", 500.0f, 2000.0, lowest, 3.0, &Builds::eq, boost ("eqMidGain") },
        { "eqMidFrequency", 2000.0f, 2000.0, 11.5, 12.5, &Builds::eq, boost ("eqMidGain") },
        { "eqMidFrequency", 2000.0f, 500.0, lowest, 3.0, &Builds::eq, boost ("eqMidGain") },
        { "eqHighFrequency", 2000.0f, 2000.0, 11.5, 12.5, &Builds::eq, boost ("eqHighGain") },
        { "eqHighFrequency", 2000.0f, 8000.0, lowest, 3.0, &Builds::eq, boost ("eqHighGain") },
        { "eqHighFrequency", 8000.0f, 8000.0, 11.5, 12.5, &Builds::eq, boost ("eqHighGain") },
        { "eqHighFrequency", 8000.0f, 2000.0, lowest, 3.0, &Builds::eq, boost ("eqHighGain") },

        { "eqLowBandwidth", 0.5f, 240.0, lowest, 4.0, &Builds::eq, boost ("eqLowGain") },
        { "eqLowBandwidth", 3.0f, 240.0, 9.0, 11.5, &Builds::eq, boost ("eqLowGain") },
        { "eqMidBandwidth", 0.5f, 2000.0, lowest, 4.0, &Builds::eq, boost ("eqMidGain") },
        { "eqMidBandwidth", 3.0f, 2000.0, 9.0, 11.5, &Builds::eq, boost ("eqMidGain") },
        { "eqHighBandwidth", 0.5f, 8000.0, lowest, 4.0, &Builds::eq, { { "eqHighGain", 12.0f }, { "eqHighFrequency", 4000.0f } } },
        { "eqHighBandwidth", 3.0f, 8000.0, 9.0, 11.5, &Builds::eq, { { "eqHighGain", 12.0f }, { "eqHighFrequency", 4000.0f } } },

        { "eqHighPassFrequency", 60.0f, 60.0, -3.5, -2.5, &Builds::eq, highPassOn },
        { "eqHighPassFrequency", 60.0f, 30.0, -15.0, -10.0, &Builds::eq, highPassOn },
        { "eqHighPassFrequency", 60.0f, 240.0, -0.2, 0.1, &Builds::eq, highPassOn },
        { "eqHighPassFrequency", 240.0f, 240.0, -3.5, -2.5, &Builds::eq, highPassOn },
        { "eqHighPassFrequency", 240.0f, 120.0, -15.0, -10.0, &Builds::eq, highPassOn },

        { "deEsserFrequency", 1000.0f, 2000.0, -14.0, -8.0, &Builds::deEsser, deEsserSettings },
        { "deEsserFrequency", 1000.0f, 500.0, -1.5, 0.1, &Builds::deEsser, deEsserSettings },
        { "deEsserFrequency", 4000.0f, 8000.0, -14.0, -8.0, &Builds::deEsser, deEsserSettings },
        { "deEsserFrequency", 4000.0f, 2000.0, -1.5, 0.1, &Builds::deEsser, deEsserSettings },
    };

    return cases;
}

class KnobScale : public testing::TestWithParam<ProbeCase> {};
} // namespace

TEST_P (KnobScale, ProbeToneGainFallsInItsWindow)
{
    const auto& probe = GetParam();
    const auto gain = probeGainDb (probe);
    EXPECT_GE (gain, probe.lowestDb);
    EXPECT_LE (gain, probe.highestDb);
}

INSTANTIATE_TEST_SUITE_P (FrequencyAndBandwidth, KnobScale, testing::ValuesIn (probeCases()),
                          [] (const testing::TestParamInfo<ProbeCase>& paramInfo)
                          {
                              const auto& probe = paramInfo.param;
                              return (juce::String (probe.knob) + "_" + juce::String (probe.knobValue).replaceCharacter ('.', 'p')
                                      + "_probe" + juce::String ((int) probe.probeHz) + "Hz").toStdString();
                          });
