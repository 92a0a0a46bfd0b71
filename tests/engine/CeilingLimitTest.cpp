#include "support/Run.h"
#include "support/Signals.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

// The loudness stage's true-peak ceiling works 0.1 dB under the ceiling the user picks. A low tone
// (its samples are its true peaks) just around the ceiling shows whether that margin holds: no
// sample may leave above ceiling - 0.1 dB, yet the tone must not be pushed far below it.
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 480;

struct CeilingCase
{
    const char* name;
    const BuildConstants* build;
    int ceilingChoice;
    float ceilingDb;
    // The tone's peak relative to the ceiling, dB.
    float overCeilingDb;
};

void PrintTo (const CeilingCase& ceilingCase, std::ostream* os)
{
    *os << ceilingCase.name;
}

// The loudness stage alone, its gain held at 0 dB (Measure with a base equal to the target) so
// that the ceiling sees the tone as it comes in.
std::unique_ptr<VoiceProcessor> ceilingOnly (const BuildConstants& build, int ceilingChoice)
{
    auto processor = makeProcessor (build, rate, blockSize);

    for (const auto* id : { "inputOn", "deEsserOn", "expanderOn", "compressorOn", "eqOn", "limiterOn" })
        if (processor->apvts.getParameter (id) != nullptr)
            setPlain (*processor, id, 0.0f);

    setPlain (*processor, "loudnessOn", 1.0f);
    setPlain (*processor, "loudnessMode", 1.0f);
    setPlain (*processor, "loudnessCeiling", (float) ceilingChoice);
    processor->loudnessBase = processor->getLoudnessTarget();
    processor->baseActive = true;
    processor->prepareToPlay (rate, blockSize);
    return processor;
}

class CeilingLimit : public testing::TestWithParam<CeilingCase> {};
} // namespace

TEST_P (CeilingLimit, NoSampleLeavesAboveTheWorkingLimit)
{
    const auto& param = GetParam();
    auto processor = ceilingOnly (*param.build, param.ceilingChoice);
    const auto peak = std::pow (10.0f, (param.ceilingDb + param.overCeilingDb) / 20.0f);
    const auto tone = sine (200.0, peak, (int) rate, rate);
    const auto [left, right] = run (*processor, both (tone), blockSize);

    const auto workingLimit = std::pow (10.0f, (param.ceilingDb - 0.1f) / 20.0f);
    const auto largest = std::max (peakOf (left), peakOf (right));
    EXPECT_LE (largest, workingLimit) << 20.0f * std::log10 (largest) << " dBFS";
    EXPECT_GT (largest, workingLimit * std::pow (10.0f, -0.5f / 20.0f)) << "the ceiling must not simply turn the tone down";
}

INSTANTIATE_TEST_SUITE_P (CeilingsAndLevels, CeilingLimit,
                          testing::Values (CeilingCase { "LoudnessMinus1JustOver", &Builds::loudness, 0, -1.0f, 0.1f },
                                           CeilingCase { "LoudnessMinus1InTheMargin", &Builds::loudness, 0, -1.0f, -0.05f },
                                           CeilingCase { "LoudnessMinus1WellOver", &Builds::loudness, 0, -1.0f, 3.0f },
                                           CeilingCase { "LoudnessMinus3JustOver", &Builds::loudness, 1, -3.0f, 0.1f },
                                           CeilingCase { "LoudnessMinus3InTheMargin", &Builds::loudness, 1, -3.0f, -0.05f },
                                           CeilingCase { "ApplicationMinus1JustOver", &Builds::application, 0, -1.0f, 0.1f },
                                           CeilingCase { "ApplicationMinus3InTheMargin", &Builds::application, 1, -3.0f, -0.05f }),
                          [] (const testing::TestParamInfo<CeilingCase>& paramInfo) { return std::string (paramInfo.param.name); });
