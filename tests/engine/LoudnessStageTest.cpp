/*
 * Runs the loudness build of VoiceProcessor with its other stages switched off, and also a bare
 * Voice::LoudnessStage, over synthetic signals, judging the results against a ReferenceMeter.
 * Helpers build a processor from mode, ceiling and target choices, scale a voice-like signal to a
 * chosen integrated loudness, and find peaks. Tests drive run() in blocks, often of 4800 samples
 * so that an afterEach callback can record the published atomics such as autoGainDb per 100 ms.
 * The assertions cover the delayed output, bypass, the ceiling, the auto ride, measure mode,
 * transport and offline holds, block-size independence and true peak.
 */
#include "support/LoudnessReference.h"
#include "support/Run.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// At 48 kHz a 480-sample block is 10 ms, and the 4800-sample runs used below are 100 ms each.
constexpr double rate = 48000.0;
constexpr int blockSize = 480;

// Largest absolute sample over both channels from index from to the end; it returns 0 when from is
// past the end.
float largestMagnitude (const Stereo& signal, size_t from = 0)
{
    auto largest = 0.0f;

    for (size_t n = from; n < signal.left.size(); ++n)
        largest = std::max ({ largest, std::abs (signal.left[n]), std::abs (signal.right[n]) });

    return largest;
}

// The output is interleaved as two channels so that the reference reads the true peak over both
// channels together.
double referenceTruePeakDb (const Stereo& signal, double sampleRate)
{
    ReferenceMeter reference (2, (unsigned long) sampleRate);
    reference.add (interleave (signal.left, signal.right, 0, signal.left.size()));
    return reference.truePeakDb();
}

// The loudness plug-in: every other stage held off, so the stage is heard on its own.
std::unique_ptr<VoiceProcessor> loudnessOnly (int mode, int ceiling = 0, int target = 0)
{
    // The parameters are set by plain value and the processor is then prepared again with them in
    // place.
    auto processor = makeProcessor (Builds::loudness, rate, blockSize);
    setPlain (*processor, "loudnessOn", 1.0f);
    setPlain (*processor, "loudnessMode", (float) mode);
    setPlain (*processor, "loudnessCeiling", (float) ceiling);
    setPlain (*processor, "loudnessTarget", (float) target);
    prepareAgain (*processor);
    return processor;
}

// A voice-like signal scaled to the given integrated loudness by the reference meter.
Stereo voiceAt (double lufs, double seconds)
{
    // Seed 11 fixes the voice. It is measured as dual mono and scaled by the difference: if the
    // reference reads -37.2 and lufs is -30, the gain is +7.2 dB.
    auto voice = voiceLike (samplesIn (seconds, rate), rate, 11);
    ReferenceMeter reference (2, (unsigned long) rate);
    reference.add (interleave (voice, voice, 0, voice.size()));
    scale (voice, gainFromDb (lufs - reference.integrated()));
    return both (voice);
}

// These are the plain values of the loudnessMode parameter.
enum Mode
{
    autoMode = 0,
    measureMode = 1
};
} // namespace

TEST (LoudnessStage, SwitchedOffAfterApplyingGainLeavesOnlyTheDelay)
{
    auto processor = loudnessOnly (measureMode);
    // The base is written straight into the processor, as a finished measurement would leave it,
    // so that measure mode applies a gain.
    processor->loudnessBase = -25.0f;
    processor->baseActive = true;
    const auto input = both (sine (440.0, gainFromDb (-30.0), samplesIn (1.0, rate), rate));

    run (*processor, input, blockSize);
    setPlain (*processor, "loudnessOn", 0.0f);
    const auto output = run (*processor, input, blockSize);

    // 20 ms of fade, then the look-ahead.
    const auto latency = (size_t) processor->getLatencySamples();
    // 960 samples is 20 ms at 48 kHz. From there on, the output must equal the input delayed by
    // the latency, bit for bit.
    for (size_t n = 960 + latency; n < input.left.size(); ++n)
        ASSERT_EQ (output.left[n], input.left[n - latency]) << "sample " << n;
}

struct CeilingCase
{
    const char* name;
    // Plain value of the loudnessCeiling parameter; in these cases 0 stands for -1 dB and 1 for -3
    // dB, as ceilingDb records.
    int ceilingChoice;
    float ceilingDb;
    bool noiseInput;
};

class LoudnessCeiling : public testing::TestWithParam<CeilingCase> {};

TEST_P (LoudnessCeiling, NothingLeavesAboveTheWorkingLimitAndTheReferenceTruePeakStaysUnderTheCeiling)
{
    const auto& param = GetParam();
    auto processor = loudnessOnly (autoMode, param.ceilingChoice);

    // +12 dBFS noise, or full-scale quarter-rate sine sampled at 45 degrees (true peak 0 dBFS).
    const auto input = param.noiseInput ? Stereo { noise (gainFromDb (12.0), samplesIn (3.0, rate), 5), noise (gainFromDb (12.0), samplesIn (3.0, rate), 6) }
                                        : both (sine (rate / 4.0, gainFromDb (0.0), samplesIn (3.0, rate), rate, juce::MathConstants<double>::pi / 4.0));
    const auto output = run (*processor, input, blockSize);

    // The working limit sits 0.1 dB under the ceiling: for -1 dB it is 10^(-1.1/20), about 0.881.
    const auto workingLimit = std::pow (10.0f, (param.ceilingDb - 0.1f) / 20.0f);
    EXPECT_LE (largestMagnitude (output), workingLimit);

    // The reference interpolates only 4x: allow its own reading error.
    const auto truePeak = referenceTruePeakDb (output, rate);
    EXPECT_LE (truePeak, param.ceilingDb + 0.1);
    // A peak more than 12 dB under the ceiling fails, so crushing the signal cannot pass.
    EXPECT_GT (truePeak, param.ceilingDb - 12.0) << "the limiter must not simply mute";
}

INSTANTIATE_TEST_SUITE_P (Inputs, LoudnessCeiling,
                          testing::Values (CeilingCase { "LoudNoiseMinus1", 0, -1.0f, true }, CeilingCase { "LoudNoiseMinus3", 1, -3.0f, true },
                                           CeilingCase { "QuarterRateMinus1", 0, -1.0f, false }, CeilingCase { "QuarterRateMinus3", 1, -3.0f, false }),
                          [] (const testing::TestParamInfo<CeilingCase>& caseInfo) { return std::string (caseInfo.param.name); });

TEST (LoudnessStage, AutoBringsQuietSpeechToThePodcastTargetAtMostAStepPerBlock)
{
    auto processor = loudnessOnly (autoMode);
    const auto input = voiceAt (-30.0, 45.0);

    // Blocks of 100 ms line up with the meter's blocks.
    std::vector<float> gains, riding;
    // afterEach runs after each 4800-sample block, so each vector gets one entry per 100 ms.
    const auto output = run (*processor, input, 4800, afterEach ([&] (int)
    {
        gains.push_back (processor->autoGainDb.load());
        riding.push_back (processor->ridingLufs.load());
    }));

    // Consecutive gains may differ by at most 0.3 dB, with a little float slack.
    for (size_t b = 1; b < gains.size(); ++b)
        EXPECT_LE (std::abs (gains[b] - gains[b - 1]), 0.3f + 1.0e-4f) << "block " << b;

    // 14 dB at 0.3 dB per block takes 4.7 s at best.
    const auto arrived = std::find_if (riding.begin(), riding.end(), [] (float lufs) { return std::abs (lufs + 16.0f) < 1.0f; });
    // This is the first block whose riding reading is within 1 LU of -16, in seconds. If it never
    // arrives, the distance is the whole length (about 45 s) and the upper bound fails.
    const auto seconds = 0.1 * (double) std::distance (riding.begin(), arrived);
    EXPECT_GE (seconds, 4.7);
    EXPECT_LE (seconds, 15.0);

    // The ride measures speech, not pauses: the gated loudness of the output is on target.
    ReferenceMeter reference (2, (unsigned long) rate);
    // Only the last 20 s are measured, after the ride has had time to settle.
    const auto from = (size_t) (25.0 * rate);
    reference.add (interleave (output.left, output.right, from, output.left.size() - from));
    EXPECT_NEAR (reference.integrated(), -16.0, 0.5);
    EXPECT_NEAR (riding.back(), -16.0f, 0.5f);
    // Speech at -30 needs about 14 dB to reach -16.
    EXPECT_NEAR (gains.back(), 14.0f, 1.0f);
}

TEST (LoudnessStage, AutoHoldsItsGainThroughSilence)
{
    auto processor = loudnessOnly (autoMode);
    auto input = voiceAt (-24.0, 20.0);
    append (input.left, silence (samplesIn (5.0, rate)));
    input.right = input.left;

    std::vector<float> gains;
    std::vector<bool> holding;
    run (*processor, input, 4800, afterEach ([&] (int)
    {
        gains.push_back (processor->autoGainDb.load());
        holding.push_back (processor->holding.load());
    }));

    // From half a second into the silence on, the pause holds the ride still.
    const auto silenceStart = (size_t) (20.0 * 10) + 5;
    const auto offset = gains[silenceStart];
    // An offset above 2 dB shows that the ride had moved up from -24 before the silence, so
    // holding it is a real test.
    EXPECT_GT (offset, 2.0f);

    for (size_t b = silenceStart; b < gains.size(); ++b)
    {
        EXPECT_TRUE (holding[b]) << "block " << b;
        EXPECT_NEAR (gains[b], offset, 0.05f) << "block " << b;
    }
}

TEST (LoudnessStage, AutoStopsAtItsOffsetLimitForVeryQuietSpeech)
{
    auto processor = loudnessOnly (autoMode);
    const auto input = voiceAt (-58.0, 30.0);

    auto largest = 0.0f;
    run (*processor, input, 4800, afterEach ([&] (int) { largest = std::max (largest, processor->autoGainDb.load()); }));

    // The gain may never pass 18 dB and ends there, since -58 + 18 = -40 is still far below the
    // target.
    EXPECT_LE (largest, 18.0f);
    EXPECT_NEAR (processor->autoGainDb.load(), 18.0f, 0.01f);
    EXPECT_TRUE (processor->peaksAtCeiling.load()) << "a ride at its limit below the target is reported";
}

TEST (LoudnessStage, MeasureWithoutABaseLeavesTheSignalAloneButMeasuresIt)
{
    auto processor = loudnessOnly (measureMode);
    const auto input = Stereo { noise (gainFromDb (12.0), samplesIn (4.0, rate), 8), noise (gainFromDb (12.0), samplesIn (4.0, rate), 9) };
    const auto output = run (*processor, input, blockSize);
    const auto latency = (size_t) processor->getLatencySamples();

    for (size_t n = latency; n < input.left.size(); ++n)
        ASSERT_EQ (output.left[n], input.left[n - latency]) << "sample " << n;

    // The +12 dB noise must read above 0 LUFS and above 11 dB true peak while the gain stays at 0
    // without a base.
    EXPECT_GT (processor->shortTermLufs.load(), 0.0f);
    EXPECT_GT (processor->truePeakDb.load(), 11.0f);
    EXPECT_EQ (processor->autoGainDb.load(), 0.0f);
}

struct MeasureCase
{
    int target;
    float base;
    float expectedGainDb;
};

class LoudnessMeasure : public testing::TestWithParam<MeasureCase> {};

TEST_P (LoudnessMeasure, AppliesTargetMinusBaseClamped)
{
    const auto& param = GetParam();
    // target is the plain value of loudnessTarget; the case list shows which target each choice
    // stands for.
    auto processor = loudnessOnly (measureMode, 0, param.target);
    processor->loudnessBase = param.base;
    processor->baseActive = true;

    const auto input = both (sine (440.0, gainFromDb (-50.0), samplesIn (2.0, rate), rate));
    const auto output = run (*processor, input, blockSize);

    const auto from = (size_t) rate;
    // The gain is taken from the peak ratio over the second half, after any fade, e.g. a -30 base
    // under the -16 podcast target gives 14 dB.
    const auto gainDb = 20.0f * std::log10 (largestMagnitude (output, from) / largestMagnitude (input, from));
    EXPECT_NEAR (gainDb, param.expectedGainDb, 0.01f);
    EXPECT_NEAR (processor->autoGainDb.load(), param.expectedGainDb, 0.01f);
}

// Target minus base: -23 - (-20) = -3; -14 - (-60) = 46, clamped to 24; -23 - 5 = -28, clamped to
// -24. So these cases hold the gain within ±24 dB.
INSTANTIATE_TEST_SUITE_P (TargetsAndBases, LoudnessMeasure,
                          testing::Values (MeasureCase { 0, -30.0f, 14.0f },   // Podcast -16
                                           MeasureCase { 2, -20.0f, -3.0f },   // Broadcast -23
                                           MeasureCase { 1, -60.0f, 24.0f },   // Streaming -14, clamped
                                           MeasureCase { 2, 5.0f, -24.0f }));  // clamped below

TEST (LoudnessStage, MeasureWithABaseBringsTheCeilingBack)
{
    auto processor = loudnessOnly (measureMode);
    processor->loudnessBase = -16.0f;
    processor->baseActive = true;

    const auto input = Stereo { noise (gainFromDb (12.0), samplesIn (2.0, rate), 3), noise (gainFromDb (12.0), samplesIn (2.0, rate), 4) };
    const auto output = run (*processor, input, blockSize);

    // The base arrived after preparation: the ceiling fades in over 20 ms.
    const auto settled = (size_t) (960 + processor->getLatencySamples());
    // Past the fade and the latency, no sample may exceed the -1 dB ceiling's working limit of
    // -1.1 dB.
    EXPECT_LE (largestMagnitude (output, settled), std::pow (10.0f, -1.1f / 20.0f));
}

struct ProcessorReferenceCase
{
    double sampleRate;
    int numChannels;
};

class LoudnessReadings : public testing::TestWithParam<ProcessorReferenceCase> {};

TEST_P (LoudnessReadings, PublishedLoudnessAndTruePeakAgreeWithTheReferenceOnTheOutput)
{
    const auto [sampleRate, numChannels] = GetParam();
    auto processor = makeProcessor (Builds::loudness, sampleRate, blockSize);
    setPlain (*processor, "loudnessMode", (float) measureMode);
    prepareAgain (*processor);

    Stereo input;

    // Three passages totalling 13 s, with the right channel 2 dB lower; the measured duration is
    // expected near 12.7 s.
    for (const auto& [seconds, level] : std::vector<std::pair<double, double>> { { 5.0, -14.0 }, { 4.0, -40.0 }, { 4.0, -9.0 } })
    {
        append (input.left, sine (1200.0, gainFromDb (level), samplesIn (seconds, sampleRate), sampleRate, 0.3));
        append (input.right, sine (700.0, gainFromDb (level - 2.0), samplesIn (seconds, sampleRate), sampleRate));
    }

    // numChannels is passed to run; in mono only the left output is handed to the reference.
    const auto output = run (*processor, input, blockSize, {}, numChannels);

    ReferenceMeter reference ((unsigned int) numChannels, (unsigned long) sampleRate);
    reference.add (numChannels == 2 ? interleave (output.left, output.right, 0, output.left.size()) : output.left);

    EXPECT_NEAR (processor->shortTermLufs.load(), reference.shortTerm(), 0.1);
    EXPECT_NEAR (processor->integratedLufs.load(), reference.integrated(), 0.1);
    EXPECT_NEAR (processor->truePeakDb.load(), reference.truePeakDb(), 0.1);
    EXPECT_NEAR (processor->measuredSeconds.load(), 12.7f, 0.25f);
}

INSTANTIATE_TEST_SUITE_P (RatesAndChannels, LoudnessReadings,
                          testing::Values (ProcessorReferenceCase { 48000.0, 2 }, ProcessorReferenceCase { 44100.0, 2 },
                                           ProcessorReferenceCase { 44100.0, 1 }));

namespace
{
// A host transport that reports playing, and recording when asked.
class FakeTransport : public juce::AudioPlayHead
{
public:
    // Always reports playing; recording follows the public field, so a test can switch it between
    // runs.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setIsRecording (recording);
        return info;
    }

    bool recording = false;
};
} // namespace

TEST (LoudnessStage, AudiobookRecordingHoldsTheGainAtZeroAndRidesAgainAfterwards)
{
    constexpr int audiobook = 3;
    // Ceiling choice 1 with target choice 3, the audiobook target, in auto mode.
    auto processor = loudnessOnly (autoMode, 1, audiobook);
    FakeTransport transport;
    transport.recording = true;
    processor->setPlayHead (&transport);

    const auto voice = voiceAt (-30.0, 6.0);
    run (*processor, voice, 4800);

    EXPECT_TRUE (processor->recordingHold.load());
    EXPECT_EQ (processor->autoGainDb.load(), 0.0f);

    transport.recording = false;
    std::vector<float> gains;
    run (*processor, voice, 4800, afterEach ([&] (int) { gains.push_back (processor->autoGainDb.load()); }));

    EXPECT_FALSE (processor->recordingHold.load());
    // The first block after recording stops may move at most one 0.3 dB step from 0.
    EXPECT_LT (gains.front(), 0.31f) << "the ride starts again from 0 dB";
    EXPECT_GT (gains.back(), 5.0f);
    processor->setPlayHead (nullptr);
}

TEST (LoudnessStage, AnOfflineRenderStartsTheRideFromZero)
{
    auto processor = loudnessOnly (autoMode);
    const auto voice = voiceAt (-30.0, 8.0);
    run (*processor, voice, 4800);
    ASSERT_GT (processor->autoGainDb.load(), 5.0f);

    // After switching to non-realtime, a single short silent block is enough to bring the gain
    // back to 0.
    processor->setNonRealtime (true);
    run (*processor, both (silence (480)), 480);
    EXPECT_EQ (processor->autoGainDb.load(), 0.0f);
}

TEST (LoudnessStage, SwitchingFromMeasureToAutoKeepsTheGainAndRestartsTheIntegratedMeasurement)
{
    auto processor = loudnessOnly (measureMode);
    processor->loudnessBase = -22.0f;
    processor->baseActive = true;

    run (*processor, voiceAt (-22.0, 8.0), 4800);
    // A -22 base under the -16 podcast target gives 6 dB, and more than 6 s must already be
    // measured.
    ASSERT_NEAR (processor->autoGainDb.load(), 6.0f, 0.01f);
    ASSERT_GT (processor->measuredSeconds.load(), 6.0f);

    setPlain (*processor, "loudnessMode", (float) autoMode);
    std::vector<float> gains;
    run (*processor, voiceAt (-22.0, 4.0), 4800, afterEach ([&] (int) { gains.push_back (processor->autoGainDb.load()); }));

    // After the switch to auto, the first gain is within one step of the 6 dB left by measure
    // mode.
    EXPECT_NEAR (gains.front(), 6.0f, 0.31f);
    EXPECT_LE (processor->measuredSeconds.load(), 4.0f) << "the integrated measurement started again";

    for (size_t b = 1; b < gains.size(); ++b)
        EXPECT_LE (std::abs (gains[b] - gains[b - 1]), 0.3f + 1.0e-4f);
}

TEST (LoudnessStage, ChangingTheCeilingForgetsTheTruePeakMaximum)
{
    auto processor = loudnessOnly (measureMode);
    const auto quiet = both (silence (4800));

    run (*processor, both (sine (1000.0, gainFromDb (-6.0), samplesIn (0.5, rate), rate)), blockSize);
    run (*processor, quiet, blockSize);
    EXPECT_NEAR (processor->truePeakDb.load(), -6.0f, 0.05f);

    // Changing the ceiling must drop the held -6 dB maximum; silence afterwards reads -100.
    setPlain (*processor, "loudnessCeiling", 1.0f);
    run (*processor, quiet, blockSize);
    EXPECT_EQ (processor->truePeakDb.load(), -100.0f);
}

TEST (LoudnessStage, OutputAndReadingsDoNotDependOnTheBlockSize)
{
    const auto input = voiceAt (-28.0, 6.0);
    Stereo outputs[2];
    float readings[2][3] {};
    // 37 divides neither 480 nor 4800, so the block edges fall at many points inside the stage's
    // internal blocks.
    const int sizes[] { 480, 37 };

    for (int k = 0; k < 2; ++k)
    {
        auto processor = makeProcessor (Builds::loudness, rate, sizes[k]);
        outputs[k] = run (*processor, input, sizes[k]);
        readings[k][0] = processor->autoGainDb.load();
        readings[k][1] = processor->shortTermLufs.load();
        readings[k][2] = processor->truePeakDb.load();
    }

    // Outputs must match exactly, not just closely.
    EXPECT_EQ (outputs[0].left, outputs[1].left);
    EXPECT_EQ (outputs[0].right, outputs[1].right);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (readings[0][i], readings[1][i]);
}

// Tones whose samples sit on their peaks: the interpolated points all fall between samples, so
// the bare estimate reads under the sample peak (a quarter-rate sine at half scale reads -6.06).
struct SamplePeakCase
{
    const char* name;
    double frequency;
    double phase;
    float amplitude;
};

class TruePeakOnTheSamples : public testing::TestWithParam<SamplePeakCase> {};

TEST_P (TruePeakOnTheSamples, ReadsTheToneAmplitudeNeverLessThanTheSamplePeak)
{
    const auto& param = GetParam();
    auto processor = loudnessOnly (measureMode);
    const auto tone = sine (param.frequency, param.amplitude, samplesIn (1.0, rate), rate, param.phase);
    const auto half = tone.size() / 2;

    // The tone's abrupt start rings between the samples: only its steady half is read. There the
    // true peak is the amplitude itself, reached on the samples.
    run (*processor, both (Signal (tone.begin(), tone.begin() + (long) half)), blockSize);
    // resetCheck set between the two runs makes the readings cover only the steady second half.
    processor->resetCheck = true;
    const auto output = run (*processor, both (Signal (tone.begin() + (long) half, tone.end())), blockSize);

    const auto samplePeakDb = 20.0f * std::log10 (largestMagnitude (output));
    // The true peak may never read under the sample peak, within 1e-4 dB.
    EXPECT_GE (processor->truePeakDb.load(), samplePeakDb - 1.0e-4f);
    EXPECT_NEAR (processor->truePeakDb.load(), 20.0f * std::log10 (param.amplitude), 0.02f);
}

INSTANTIATE_TEST_SUITE_P (Tones, TruePeakOnTheSamples,
                          testing::Values (SamplePeakCase { "QuarterRateHalfScale", rate / 4.0, 0.0, 0.5f },
                                           SamplePeakCase { "SixthRateOnItsCrest", rate / 6.0, juce::MathConstants<double>::halfPi, 0.7f },
                                           SamplePeakCase { "HalfRate", rate / 2.0, juce::MathConstants<double>::halfPi, 0.25f }),
                          [] (const testing::TestParamInfo<SamplePeakCase>& caseInfo) { return std::string (caseInfo.param.name); });

// The ceiling takes the same reading: samples just over the working limit are turned down by the
// limiter, not left to the soft clip, even where the interpolated points all read under the limit.
TEST_P (TruePeakOnTheSamples, TheCeilingActsOnASamplePeakOverItsLimit)
{
    const auto& param = GetParam();
    Voice::LoudnessStage stage;
    stage.prepare (rate, blockSize);
    // The stage is driven directly with a -1 dB ceiling, without a processor around it.
    stage.setCeiling (-1.0f);

    // Half a percent (0.04 dB) over the limit.
    const auto overDb = 0.04f;
    // The peak is the limit times 10^(0.04/20), about 1.0046 times the limit.
    const auto peak = stage.limit() * std::pow (10.0f, overDb / 20.0f);
    // Long enough for the reduction the abrupt start asks for to be released.
    auto tone = sine (param.frequency, peak, samplesIn (1.0, rate), rate, param.phase);
    auto other = tone;
    stage.processBlock (tone.data(), other.data(), (int) tone.size(), 1.0f);

    // The reduction must match the 0.04 dB overshoot, and from halfway on no sample may exceed the
    // limit.
    EXPECT_NEAR (stage.reductionDb(), overDb, 0.01f);
    EXPECT_LE (peakOf (tone, tone.size() / 2), stage.limit());
}
