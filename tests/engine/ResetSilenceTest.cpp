/*
 * Plays a noisy tone through each build under a list of parameter modes and then resets the
 * processor. It then feeds 0.25 s of silence and checks that every output sample is exactly zero.
 * A mode can flip a switch in the final block, so that its ramp is still moving at the reset.
 * Modes that set parameters a build lacks are skipped for that build. The suite runs once per
 * build, and each run is named from the plug-in name.
 */
#include "support/Run.h"
#include "support/Signals.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{
// At 48 kHz a 480-sample block is 10 ms.
constexpr double rate = 48000.0;
constexpr int blockSize = 480;

// A named set of plain parameter values, applied before playing.
struct ResetMode
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
    // A switch flipped in the last block before the reset, so that its ramp is moving then.
    const char* switchedBeforeReset = nullptr;
};

// Every delay in the path: the input stage's clean path or its stand-in, the dry delay of the
// bypass, the loudness look-ahead, and the filters of every stage.
const std::vector<ResetMode>& resetModes()
{
    // Built once and returned by reference on later calls.
    static const std::vector<ResetMode> modes {
        { "as built", {} },
        { "input off", { { "inputOn", 0.0f } } },
        { "input on", { { "inputOn", 1.0f } } },
        { "input on, Tube", { { "inputOn", 1.0f }, { "inputColour", 1.0f }, { "inputDrive", 80.0f } } },
        { "input switching on", { { "inputOn", 0.0f } }, "inputOn" },
        { "input switching off", { { "inputOn", 1.0f } }, "inputOn" },
        { "bypassed", { { "bypass", 1.0f } } },
        { "bypass switching", {}, "bypass" },
        { "loudness on", { { "loudnessOn", 1.0f } } },
        { "loudness off", { { "loudnessOn", 0.0f } } },
        { "loudness on, input off, bypassed", { { "loudnessOn", 1.0f }, { "inputOn", 0.0f }, { "bypass", 1.0f } } },
        { "EQ boosting and cutting", { { "eqLowGain", 12.0f }, { "eqMidGain", -10.0f }, { "eqHighGain", 9.0f }, { "eqHighPass", 1.0f } } },
        { "phase align and listen", { { "outputPhaseAlign", 1.0f }, { "deEsserListen", 1.0f } } },
    };

    return modes;
}

// Returns false when the build lacks any parameter the mode sets or switches, so that mode is
// skipped rather than failed.
bool exposes (VoiceProcessor& processor, const ResetMode& mode)
{
    for (const auto& [id, value] : mode.settings)
        if (processor.apvts.getParameter (id) == nullptr)
            return false;

    return mode.switchedBeforeReset == nullptr || processor.apvts.getParameter (mode.switchedBeforeReset) != nullptr;
}

void flip (VoiceProcessor& processor, const char* id)
{
    auto* parameter = processor.apvts.getParameter (id);
    // Toggles a switch on its normalised value: above 0.5 goes to 0, otherwise to 1.
    parameter->setValueNotifyingHost (parameter->getValue() > 0.5f ? 0.0f : 1.0f);
}

// A tone under noise, the noise different on each side.
std::vector<float> sound (juce::int64 seed)
{
    // 0.4 s at 48 kHz is 19200 samples: a 1 kHz tone at 0.5 plus noise at 0.2, with each seed
    // giving a side its own noise.
    auto samples = sine (1000.0, 0.5f, (int) (0.4 * rate), rate);
    const auto texture = noise (0.2f, (int) samples.size(), seed);

    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] += texture[i];

    return samples;
}

// Runs samples from..to of both sides; returns the output's peak.
float runPart (VoiceProcessor& processor, const std::vector<float>& left, const std::vector<float>& right, size_t from, size_t to)
{
    // Copies the half-open range [from, to) of each side so run can process it in 480-sample
    // blocks.
    const std::vector<float> partLeft (left.begin() + (long) from, left.begin() + (long) to);
    const std::vector<float> partRight (right.begin() + (long) from, right.begin() + (long) to);
    const auto [outLeft, outRight] = run (processor, { partLeft, partRight }, blockSize);
    return std::max (peakOf (outLeft), peakOf (outRight));
}

class ResetSilence : public testing::TestWithParam<const BuildConstants*> {};
} // namespace

// A host resets the processor when playback jumps; whatever was in the chain then must never be
// heard afterwards, from the very first sample.
TEST_P (ResetSilence, SilenceAfterAResetIsExactlySilentFromTheFirstSample)
{
    const auto& build = *GetParam();
    const auto left = sound (7), right = sound (8);

    for (const auto& mode : resetModes())
    {
        auto processor = makeProcessor (build, rate, blockSize);

        if (! exposes (*processor, mode))
            continue;

        SCOPED_TRACE (juce::String (build.pluginName) + ", " + mode.name);

        for (const auto& [id, value] : mode.settings)
            setPlain (*processor, id, value);

        processor->prepareToPlay (rate, blockSize);

        // 19200 - 480 = 18720, so everything except the final block plays first.
        const auto lastBlock = left.size() - (size_t) blockSize;
        // A peak above 0.05 shows that sound reached the chain's delays; without it the silence
        // check would pass trivially.
        ASSERT_GT (runPart (*processor, left, right, 0, lastBlock), 0.05f) << "the audio before the reset must reach the output";

        // Flipped just before the final block, so the reset catches the switch's ramp mid-way.
        if (mode.switchedBeforeReset != nullptr)
            flip (*processor, mode.switchedBeforeReset);

        runPart (*processor, left, right, lastBlock, left.size());
        processor->reset();

        // 0.25 s is 12000 zero samples, or 25 blocks.
        const std::vector<float> silence ((size_t) (0.25 * rate), 0.0f);
        const auto [outLeft, outRight] = run (*processor, both (silence), blockSize);

        // Names the first nonzero sample and its value, so a failure shows how far in the leftover
        // sound appears.
        const auto heardAfter = [] (const std::vector<float>& samples)
        {
            const auto loud = std::find_if (samples.begin(), samples.end(), [] (float x) { return x != 0.0f; });
            return loud == samples.end() ? std::string ("nothing")
                                         : "sample " + std::to_string (loud - samples.begin()) + " = " + std::to_string (*loud);
        };

        EXPECT_EQ (heardAfter (outLeft), "nothing");
        EXPECT_EQ (heardAfter (outRight), "nothing");
    }
}

INSTANTIATE_TEST_SUITE_P (EveryBuild, ResetSilence, testing::ValuesIn (allBuilds()),
                          [] (const testing::TestParamInfo<const BuildConstants*>& paramInfo)
                          {
                              // Keeps only ASCII letters, so spaces and punctuation in a plug-in
                              // name cannot make an invalid gtest parameter name.
                              return juce::String (paramInfo.param->pluginName).retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").toStdString();
                          });
