#include "engine/loudness/LoudnessTables.h"
#include "hosting/HostSupport.h"
#include "support/Run.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

// Each plug-in as a host runs it: loud and voice-like audio at the rates and block sizes hosts use,
// the latency it reports against the delay it has, and its state carried into a fresh instance.
namespace
{
using namespace HostSupport;

constexpr double sampleRates[] { 44100.0, 48000.0, 96000.0 };

// The largest block size of the suite. JUCE's VST3 and LV2 wrappers cannot take a block longer than
// the size they were prepared with, so the host prepares with it, and the processor's own cutting of
// a longer block into pieces is run in process.
constexpr int largeBlock = 8192;

// A second of full-scale noise, then two seconds of a voice-like signal whose peaks pass full scale,
// a different take on each side.
Stereo loudThenVoiceLike (double sampleRate, double seconds = 3.0)
{
    const auto noiseLength = samplesIn (seconds / 3.0, sampleRate);
    Stereo signal { noise (1.0f, noiseLength, 1), noise (gainFromDb (-1.0), noiseLength, 2) };

    const auto voice = [&] (int seed, float peak)
    {
        auto samples = voiceLike (samplesIn (seconds - seconds / 3.0, sampleRate), sampleRate, seed);
        const auto largest = std::max (*std::max_element (samples.begin(), samples.end()),
                                       -*std::min_element (samples.begin(), samples.end()));
        scale (samples, peak / largest);
        return samples;
    };

    append (signal.left, voice (3, 1.4f));
    append (signal.right, voice (4, 0.7f));
    return signal;
}

Stereo silenceOf (double seconds, double sampleRate)
{
    return both (silence (samplesIn (seconds, sampleRate)));
}

// Sample-exact equality, reported at the first sample that differs.
::testing::AssertionResult sameSamples (const Stereo& actual, const Stereo& expected)
{
    for (const auto& [a, e, side] : { std::tuple { &actual.left, &expected.left, "left" },
                                      std::tuple { &actual.right, &expected.right, "right" } })
    {
        if (a->size() != e->size())
            return ::testing::AssertionFailure() << side << ": " << a->size() << " samples instead of " << e->size();

        const auto mismatch = std::mismatch (a->begin(), a->end(), e->begin());

        if (mismatch.first != a->end())
            return ::testing::AssertionFailure() << side << " sample " << (mismatch.first - a->begin()) << " is " << *mismatch.first
                                                 << " instead of " << *mismatch.second;
    }

    return ::testing::AssertionSuccess();
}

// The largest magnitude a sample may leave the plug-in with at its defaults: the limiter's peak
// stage, and the loudness stage's true-peak working limit in Auto (the ceiling less 0.1 dB).
std::optional<float> ceilingOf (const Deliverable& deliverable)
{
    if (&deliverable.build == &Builds::limiter)
        return 0.96605086f;

    if (&deliverable.build == &Builds::loudness)
        return juce::Decibels::decibelsToGain (-1.0f - 0.1f);

    return std::nullopt;
}

void expectSoundOutput (const Deliverable& deliverable, const Stereo& input, const Stereo& output)
{
    for (const auto* channel : { &output.left, &output.right })
    {
        ASSERT_TRUE (allFinite (*channel));

        // The voice, the last two thirds, must still come through.
        EXPECT_GT (peakOf (*channel, channel->size() / 3), 0.05f);

        if (const auto ceiling = ceilingOf (deliverable))
        {
            EXPECT_LE (peakOf (*channel), *ceiling);
        }
    }

    // Not vacuous: the input goes past the ceiling.
    if (const auto ceiling = ceilingOf (deliverable))
    {
        ASSERT_GT (peakOf (input.left), *ceiling);
    }
}

// The lag at which the output is most like the input, searched up to maxLag samples.
int lagOfPeakCorrelation (const Stereo& input, const Stereo& output, size_t from, int maxLag, double& correlation)
{
    auto bestLag = -1;
    correlation = -1.0;

    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double cross = 0.0, inEnergy = 0.0, outEnergy = 0.0;

        for (auto i = from; i < output.size(); ++i)
        {
            for (const auto& [in, out] : { std::pair { &input.left, &output.left }, std::pair { &input.right, &output.right } })
            {
                const auto x = (double) (*in)[i - (size_t) lag];
                const auto y = (double) (*out)[i];
                cross += x * y;
                inEnergy += x * x;
                outEnergy += y * y;
            }
        }

        const auto normalised = cross / std::sqrt (inEnergy * outEnergy + 1.0e-30);

        if (normalised > correlation)
        {
            correlation = normalised;
            bestLag = lag;
        }
    }

    return bestLag;
}

// A host whose transport runs, so that the loudness stage measures and rides as it does in a
// session. JUCE's VST3 host reports its transport stopped when it is given no play head.
class PlayingTransport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setIsPlaying (true);
        return position;
    }
};

class EndToEnd : public HostedPluginTest
{
protected:
    void SetUp() override
    {
        HostedPluginTest::SetUp();

        if (instance != nullptr)
            instance->setPlayHead (&transport);
    }

    // The plug-in outlives the transport, which is a member of this class and not of the base.
    void TearDown() override
    {
        if (instance != nullptr)
            instance->setPlayHead (nullptr);
    }

    void prepare (double sampleRate, int blockSize)
    {
        instance->releaseResources();
        instance->prepareToPlay (sampleRate, blockSize);
    }

    // The processor of the same build, in process, under the same transport.
    std::unique_ptr<VoiceProcessor> inProcess (double sampleRate, int blockSize)
    {
        auto processor = std::make_unique<VoiceProcessor> (deliverable().build);
        processor->setPlayHead (&transport);
        processor->prepareToPlay (sampleRate, blockSize);
        return processor;
    }

    // The latency the host sees once the plug-in runs: JUCE's VST3 host learns of a change only
    // through a restart request handled on the message thread, so it waits for the expected value.
    int hostedLatency (double sampleRate, int expected)
    {
        run (*instance, silenceOf (0.02, sampleRate), 512);

        if (format() == Format::vst3)
            waitUntil ([&] { return instance->getLatencySamples() == expected; });

        return instance->getLatencySamples();
    }

    // Runs an impulse through the settled plug-in and expects it back exactly, delayed by latency.
    void expectPureDelay (double sampleRate, int latency, int blockSize = 512)
    {
        expectPureDelay (*instance, sampleRate, latency, blockSize);
    }

    static void expectPureDelay (juce::AudioProcessor& plugin, double sampleRate, int latency, int blockSize = 512)
    {
        // Every switch ramp settles within 20 ms.
        run (plugin, silenceOf (0.1, sampleRate), blockSize);

        auto input = silenceOf (0.05, sampleRate);
        constexpr size_t at = 300;
        input.left[at] = 0.5f;
        input.right[at + 7] = -0.25f;
        const auto output = run (plugin, input, blockSize);

        const auto largest = std::max_element (output.left.begin(), output.left.end(),
                                               [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_EQ ((int) (largest - output.left.begin()) - (int) at, latency) << "measured delay of the impulse";

        auto delayed = silenceOf (0.05, sampleRate);
        std::copy (input.left.begin(), input.left.end() - latency, delayed.left.begin() + latency);
        std::copy (input.right.begin(), input.right.end() - latency, delayed.right.begin() + latency);
        EXPECT_TRUE (sameSamples (output, delayed));
    }

    // A new instance of the plug-in, under the same transport, given the state the first one saves now.
    std::unique_ptr<juce::AudioPluginInstance> freshWithStateOf (double sampleRate, int blockSize)
    {
        juce::MemoryBlock state;
        instance->getStateInformation (state);
        EXPECT_GT (state.getSize(), 0u);

        juce::String error;
        auto fresh = formatManager.createPluginInstance (description, sampleRate, blockSize, error);
        EXPECT_NE (fresh, nullptr) << error;

        if (fresh != nullptr)
        {
            fresh->setPlayHead (&transport);
            fresh->prepareToPlay (sampleRate, blockSize);
            fresh->setStateInformation (state.getData(), (int) state.getSize());
        }

        return fresh;
    }

    // Whether the settled plug-in changes the sound: its output is not the input delayed by latency.
    ::testing::AssertionResult processes (double sampleRate, int latency)
    {
        run (*instance, silenceOf (0.1, sampleRate), 512);
        const auto input = loudThenVoiceLike (sampleRate, 1.5);
        const auto output = run (*instance, input, 512);

        auto delayed = silenceOf (1.5, sampleRate);
        std::copy (input.left.begin(), input.left.end() - latency, delayed.left.begin() + latency);
        std::copy (input.right.begin(), input.right.end() - latency, delayed.right.begin() + latency);

        if (sameSamples (output, delayed))
            return ::testing::AssertionFailure() << "the output is the input, delayed by " << latency << " samples";

        return ::testing::AssertionSuccess();
    }

    // One of the plug-in's own parameters in the host's list; "bypass" is, for VST3, also the host's bypass.
    juce::AudioProcessorParameter* ownParameter (juce::AudioPluginInstance& plugin, const juce::String& id) const
    {
        const auto wanted = format() == Format::vst3 ? vst3IdFor (id) : lv2IdFor (deliverable(), id);

        for (auto* parameter : plugin.getParameters())
            if (hostedId (*parameter) == wanted)
                return parameter;

        return nullptr;
    }

    // Sets what makes the stage act on loud sound where its defaults do not: the EQ at its defaults
    // passes any sound on untouched, the input stage's clean colour all but does, and the expander
    // acts only below its threshold.
    void makeTheStageAct (VoiceProcessor& reference)
    {
        const std::pair<const char*, std::pair<const char*, float>> settings[] {
            { "eq", { "eqLowGain", 6.0f } }, { "input", { "inputColour", 1.0f } }, { "expander", { "expanderThreshold", 0.0f } }
        };

        for (const auto& [stage, setting] : settings)
        {
            if (! deliverable().build.isStage (stage))
                continue;

            const auto* inProcess = dynamic_cast<const juce::RangedAudioParameter*> (findInProcess (reference, setting.first));
            auto* hosted = ownParameter (*instance, setting.first);
            ASSERT_NE (inProcess, nullptr);
            ASSERT_NE (hosted, nullptr);
            hosted->setValue (hostValueOf (*hosted, *inProcess, setting.second));
        }
    }

    // The value the host gives the parameter for a plain value of the plug-in's: the plug-in's own
    // normalised value for VST3 and for enumerations and switches in LV2; JUCE's LV2 host spreads
    // any other parameter linearly over its declared plain range.
    float hostValueOf (const juce::AudioProcessorParameter& hosted, const juce::RangedAudioParameter& inProcess, float plain) const
    {
        if (format() == Format::vst3 || ! hosted.getAllValueStrings().isEmpty() || hosted.isBoolean())
            return inProcess.convertTo0to1 (plain);

        const auto& range = inProcess.getNormalisableRange();
        return (plain - range.start) / (range.end - range.start);
    }

    PlayingTransport transport;
};

TEST_P (EndToEnd, StaysFiniteAndUnderItsCeilingAtEveryRateAndBlockSize)
{
    for (const auto sampleRate : sampleRates)
    {
        const auto input = loudThenVoiceLike (sampleRate);

        for (const auto blockSize : { 1, 7, 64, 512, 4096, largeBlock })
        {
            SCOPED_TRACE (std::to_string ((int) sampleRate) + " Hz, blocks of " + std::to_string (blockSize));
            prepare (sampleRate, blockSize);
            expectSoundOutput (deliverable(), input, run (*instance, input, blockSize));
        }

        // What the host hears is what the processor makes of the same blocks in process. Both start
        // fresh: the loudness stage's ride outlives a new preparation, and JUCE's LV2 host, unlike
        // its VST3 host, makes a new plug-in on every one.
        for (const auto blockSize : { 7, 512 })
        {
            SCOPED_TRACE (std::to_string ((int) sampleRate) + " Hz, blocks of " + std::to_string (blockSize) + ", fresh");
            juce::String error;
            auto plugin = formatManager.createPluginInstance (description, sampleRate, blockSize, error);
            ASSERT_NE (plugin, nullptr) << error;
            plugin->setPlayHead (&transport);
            plugin->prepareToPlay (sampleRate, blockSize);

            const auto output = run (*plugin, input, blockSize);
            expectSoundOutput (deliverable(), input, output);
            EXPECT_TRUE (sameSamples (output, run (*inProcess (sampleRate, blockSize), input, blockSize)));
        }

        {
            // Hosts send whatever is due, up to the size they prepared with.
            SCOPED_TRACE (std::to_string ((int) sampleRate) + " Hz, blocks of 1 to 4096 samples");
            prepare (sampleRate, 4096);
            juce::Random random (7);
            expectSoundOutput (deliverable(), input, run (*instance, input, BlockSizes ([&] { return 1 + random.nextInt (4096); })));
        }

        {
            // A host block longer than prepared, cut into pieces by the processor itself.
            SCOPED_TRACE (std::to_string ((int) sampleRate) + " Hz, blocks of " + std::to_string (largeBlock) + " prepared for 512");
            expectSoundOutput (deliverable(), input, run (*inProcess (sampleRate, 512), input, largeBlock));
        }
    }
}

TEST_P (EndToEnd, ReportsTheDelayItHasWithItsStageOnAndOffAndBypassed)
{
    auto* stageSwitch = ownStageSwitch();
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (stageSwitch, nullptr);
    ASSERT_NE (bypass, nullptr);

    for (const auto sampleRate : sampleRates)
    {
        SCOPED_TRACE (std::to_string ((int) sampleRate) + " Hz");
        const auto expected = reportedLatencyOf (deliverable().build, sampleRate);
        ASSERT_GT (expected, 0);

        {
            SCOPED_TRACE ("stage on");
            prepare (sampleRate, 512);
            ASSERT_GT (stageSwitch->getValue(), 0.5f);
            const auto latency = hostedLatency (sampleRate, expected);
            EXPECT_EQ (latency, expected);

            // The stage may colour the signal, so the delay is where broadband noise correlates best.
            run (*instance, silenceOf (0.1, sampleRate), 512);
            const Stereo input { noise (gainFromDb (-12.0), samplesIn (0.4, sampleRate), 11),
                                 noise (gainFromDb (-12.0), samplesIn (0.4, sampleRate), 12) };
            const auto output = run (*instance, input, 512);
            ASSERT_TRUE (allFinite (output.left) && allFinite (output.right));

            double correlation = 0.0;
            EXPECT_EQ (lagOfPeakCorrelation (input, output, (size_t) (0.1 * sampleRate), 4 * expected, correlation), latency);
            EXPECT_GT (correlation, 0.5);
        }

        // A host's blocks need not be a power of two.
        for (const auto blockSize : { 512, 1300 })
        {
            SCOPED_TRACE ("stage off, blocks of " + std::to_string (blockSize));
            prepare (sampleRate, blockSize);
            stageSwitch->setValue (0.0f);
            const auto latency = hostedLatency (sampleRate, expected);
            EXPECT_EQ (latency, expected);
            expectPureDelay (sampleRate, latency, blockSize);
            stageSwitch->setValue (1.0f);
        }

        {
            SCOPED_TRACE ("bypassed");
            prepare (sampleRate, 512);
            bypass->setValue (1.0f);
            const auto latency = hostedLatency (sampleRate, expected);
            EXPECT_EQ (latency, expected);
            expectPureDelay (sampleRate, latency);
            bypass->setValue (0.0f);
        }
    }
}

TEST_P (EndToEnd, CarriesRandomSettingsIntoAFreshInstance)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    VoiceProcessor reference { deliverable().build };

    prepare (sampleRate, blockSize);
    const auto parameters = ownParameters (reference);
    juce::Random random (std::get<0> (GetParam()) * 2 + (format() == Format::vst3 ? 1 : 0));

    auto changed = 0, randomised = 0;
    std::optional<int> target;

    for (auto* parameter : parameters)
    {
        const auto id = pluginIdFor (hostedId (*parameter));
        const auto* inProcess = dynamic_cast<const juce::RangedAudioParameter*> (findInProcess (reference, id));
        ASSERT_NE (inProcess, nullptr) << id;

        // Bypassed or with the stage off, both would only pass their input on.
        if (id == "bypass" || parameter == ownStageSwitch())
            continue;

        // A value the plug-in holds as it is, so that what the host set is what the plug-in has.
        const auto plain = inProcess->convertFrom0to1 (random.nextFloat());
        parameter->setValue (hostValueOf (*parameter, *inProcess, plain));

        if (id == "loudnessTarget")
            target = juce::roundToInt (plain);
        changed += std::abs (parameter->getValue() - parameter->getDefaultValue()) > 1.0e-3f ? 1 : 0;
        ++randomised;
    }

    EXPECT_GE (changed, randomised / 2) << "the random settings hardly differ from the defaults";

    // The values reach the plug-in with its next block, and nothing else is to come: the one
    // change a setting sets off on the plug-in's own message thread, a target of Audiobook
    // lowering the ceiling, is not among these.
    ASSERT_NE (target, Loudness::audiobookTarget) << "these settings would need a wait for the ceiling to follow";
    run (*instance, silenceOf (0.02, sampleRate), blockSize);
    deliverMessages();
    const auto values = valuesOf (parameters);

    auto fresh = freshWithStateOf (sampleRate, blockSize);
    ASSERT_NE (fresh, nullptr);
    run (*fresh, silenceOf (0.02, sampleRate), blockSize);
    deliverMessages();

    // The fresh instance in the same place in its host list as the first one.
    const auto hostedFresh = [&]
    {
        std::vector<juce::AudioProcessorParameter*> list;

        for (const auto* parameter : parameters)
            list.push_back (fresh->getParameters()[parameter->getParameterIndex()]);

        return list;
    }();

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        ASSERT_EQ (hostedId (*hostedFresh[i]), hostedId (*parameters[i]));
        EXPECT_NEAR (hostedFresh[i]->getValue(), values[i], 1.0e-6f) << pluginIdFor (hostedId (*parameters[i]));
    }

    // Both have run the same silence since their settings arrived: the same input must now give
    // the same output, sample for sample.
    const auto input = loudThenVoiceLike (sampleRate, 1.5);
    const auto first = run (*instance, input, blockSize);
    const auto second = run (*fresh, input, blockSize);
    EXPECT_TRUE (sameSamples (second, first));
}

// For checks that the plug-in told its host nothing. What it tells from its own message thread
// comes in that thread's time, with no sign that all of it has come; the processor there looks for
// work every 20 ms. The host's loop runs for three turns of a timer of that interval of its own.
void letThePlugInsMessageThreadTurn()
{
    const TimerTicks turns (20);
    waitUntil ([&turns] { return turns.count >= 3; });
    deliverMessages();
}

// A host that turns "bypass" on (a VST3 host's own bypass, an LV2 host's automation of it) keeps
// it on: the plug-in never tells it otherwise, the sound stays out, and a state saved meanwhile
// comes back bypassed.
TEST_P (EndToEnd, BypassSetByTheHostStaysOnAndComesBackWithTheState)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    prepare (sampleRate, blockSize);
    const auto latency = hostedLatency (sampleRate, reportedLatencyOf (deliverable().build, sampleRate));

    auto* bypass = ownParameter (*instance, "bypass");
    ASSERT_NE (bypass, nullptr);
    bypass->setValue (1.0f);
    expectPureDelay (sampleRate, latency);

    run (*instance, silenceOf (1.0, sampleRate), blockSize);
    letThePlugInsMessageThreadTurn();
    EXPECT_EQ (bypass->getValue(), 1.0f) << "the host was told \"bypass\" went off";

    auto fresh = freshWithStateOf (sampleRate, blockSize);
    ASSERT_NE (fresh, nullptr);
    run (*fresh, silenceOf (0.5, sampleRate), blockSize);
    letThePlugInsMessageThreadTurn();

    auto* restored = ownParameter (*fresh, "bypass");
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getValue(), 1.0f);
    expectPureDelay (*fresh, sampleRate, latency);
}

// An LV2 host's own switch (lv2:enabled, JUCE's host-side bypass) and the plug-in's "bypass" are two
// things: either takes the sound out, through the same latency-matched path, and switching the
// host's on and off leaves "bypass" as it was.
class Lv2EndToEnd : public EndToEnd
{
};

TEST_P (Lv2EndToEnd, TheHostsSwitchAndBypassEachTakeTheSoundOut)
{
    constexpr double sampleRate = 48000.0;
    prepare (sampleRate, 512);
    const auto latency = hostedLatency (sampleRate, reportedLatencyOf (deliverable().build, sampleRate));

    auto* hostSwitch = instance->getBypassParameter();
    auto* bypass = ownParameter (*instance, "bypass");
    ASSERT_NE (hostSwitch, nullptr);
    ASSERT_NE (bypass, nullptr);
    ASSERT_NE (hostSwitch, bypass);

    VoiceProcessor reference { deliverable().build };
    makeTheStageAct (reference);
    ASSERT_TRUE (processes (sampleRate, latency));

    struct Step
    {
        const char* what;
        float hostSwitch, bypass; // as JUCE's host holds them: 1 takes the sound out
    };

    const Step steps[] { { "the host's switch off", 1.0f, 0.0f },
                         { "the host's switch on again", 0.0f, 0.0f },
                         { "\"bypass\" on", 0.0f, 1.0f },
                         { "\"bypass\" on, the host's switch off", 1.0f, 1.0f },
                         { "\"bypass\" on, the host's switch on again", 0.0f, 1.0f },
                         { "\"bypass\" off again", 0.0f, 0.0f } };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        hostSwitch->setValue (step.hostSwitch);
        bypass->setValue (step.bypass);

        if (step.hostSwitch > 0.5f || step.bypass > 0.5f)
            expectPureDelay (sampleRate, latency);
        else
            EXPECT_TRUE (processes (sampleRate, latency));

        // The plug-in never told the host otherwise.
        EXPECT_EQ (bypass->getValue(), step.bypass);
    }
}

INSTANTIATE_TEST_SUITE_P (Hosting, Lv2EndToEnd,
                          ::testing::Combine (::testing::Range (0, 7), ::testing::Values (Format::lv2)),
                          caseName);

INSTANTIATE_TEST_SUITE_P (Hosting, EndToEnd,
                          ::testing::Combine (::testing::Range (0, 7), ::testing::Values (Format::vst3, Format::lv2)),
                          caseName);
} // namespace
