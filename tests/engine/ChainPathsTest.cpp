#include "support/Signals.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>

namespace
{
// Switches flipped at random between pieces; each flip starts a fade somewhere in the chain.
constexpr const char* switches[] { "deEsserOn", "expanderOn", "compressorOn", "eqOn", "limiterOn", "deEsserListen",
                                   "outputPhaseAlign", "outputOn", "bypass", "inputOn", "eqHighPass", "loudnessOn" };

// A voice-like programme: bright noise under a slow envelope, loud enough for the de-esser, the
// dynamics and the limiter to work, with quiet stretches for the expander.
std::pair<std::vector<float>, std::vector<float>> programme (int length)
{
    auto left = noise (0.6f, length, 51);
    auto right = noise (0.6f, length, 52);

    for (int i = 0; i < length; ++i)
    {
        const auto envelope = (float) std::pow (std::sin (2.0 * juce::MathConstants<double>::pi * 1.3 * i / 48000.0), 2.0);
        left[(size_t) i] *= envelope;
        right[(size_t) i] *= 0.8f * envelope;
    }

    return { left, right };
}

void drain (pelk::AudioFifo& fifo, std::vector<float>& into)
{
    std::vector<float> chunk (1024);

    for (int got; (got = fifo.pull (chunk.data(), (int) chunk.size())) > 0;)
        into.insert (into.end(), chunk.begin(), chunk.begin() + got);
}

// The meters one piece leaves, in one row for comparing.
std::array<float, 11> meterRow (const VoiceProcessor::MeterReadings& r)
{
    return { r.inputPeak[0], r.inputPeak[1], r.outputPeak[0], r.outputPeak[1], r.gainReduction[0], r.gainReduction[1],
             r.gainReduction[2], r.gainReduction[3], r.gainReduction[4], r.truePeakDb, r.shortTermLufs };
}

// Runs a block-route processor and a pair-by-pair one of the build side by side over the programme,
// flipping the switches the build has (and the order, the output level and the editor) at random
// between pieces; every output sample, the meters and the editors' captures must be the same.
struct RouteRun
{
    // Pieces that showed a stage's gain reduction over 1 dB; samples the de-esser view was sent.
    int reductionsSeen = 0;
    size_t deEsserCaptured = 0;
};

RouteRun compareRoutes (const BuildConstants& build, const juce::AudioChannelSet& layout, int seconds,
                   const std::function<void (VoiceProcessor&)>& setUp)
{
    std::unique_ptr<VoiceProcessor> processors[2];

    for (auto& processor : processors)
    {
        processor = std::make_unique<VoiceProcessor> (build);
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (layout);
        buses.outputBuses.add (layout);
        EXPECT_TRUE (processor->setBusesLayout (buses));
        setUp (*processor);
        processor->prepareToPlay (48000.0, 512);
        processor->editorOpen = true;
    }

    processors[1]->pairByPairOnly = true;

    std::vector<const char*> present;

    for (const auto* id : switches)
        if (processors[0]->apvts.getParameter (id) != nullptr)
            present.push_back (id);

    const auto exposesLevel = processors[0]->apvts.getParameter ("outputLevel") != nullptr;
    const auto length = 48000 * seconds;
    const auto [left, right] = programme (length);
    juce::Random random (77);
    juce::MidiBuffer midi;
    std::vector<float> out[2], deEsserView[2], eqView[2];
    std::array<float, 11> meters[2] {};
    auto reductionsSeen = 0;

    for (int start = 0; start < length;)
    {
        // Mostly settled stretches of several pieces, now and then a change at a piece boundary.
        if (random.nextInt (6) == 0)
        {
            const auto what = random.nextInt (16);
            std::array<int, 5> order { 0, 1, 2, 3, 4 };
            std::shuffle (order.begin(), order.end(), std::mt19937 ((unsigned) random.nextInt()));
            const auto* id = present.empty() ? nullptr : present[(size_t) random.nextInt ((int) present.size())];
            const auto on = random.nextBool() ? 1.0f : 0.0f;
            const auto level = random.nextFloat() * 12.0f - 6.0f;
            const auto editor = random.nextInt (4) != 0;

            for (auto& processor : processors)
            {
                if (what < 3)
                    processor->setOrder (order);
                else if (what < 4 && exposesLevel)
                    setPlain (*processor, "outputLevel", level);
                else if (what < 5)
                    processor->editorOpen = editor;
                else if (id != nullptr)
                    setPlain (*processor, id, on);
            }
        }

        const auto n = std::min (length - start, 1 + random.nextInt (1400));

        for (int p = 0; p < 2; ++p)
        {
            juce::AudioBuffer<float> block (layout.size(), n);
            block.copyFrom (0, 0, left.data() + start, n);

            if (layout.size() > 1)
                block.copyFrom (1, 0, right.data() + start, n);

            processors[p]->processBlock (block, midi);

            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                out[p].insert (out[p].end(), block.getReadPointer (channel), block.getReadPointer (channel) + n);

            meters[p] = meterRow (processors[p]->takeMeterReadings());
            drain (processors[p]->deEsserFifo, deEsserView[p]);
            drain (processors[p]->eqFifo, eqView[p]);
        }

        EXPECT_EQ (meters[0], meters[1]) << "block at " << start;

        if (meters[0] != meters[1])
            return {};

        reductionsSeen += (int) std::count_if (meters[0].begin() + 4, meters[0].begin() + 9, [] (float r) { return r > 1.0f; });
        start += n;
    }

    EXPECT_EQ (out[0].size(), out[1].size());

    for (size_t i = 0; i < std::min (out[0].size(), out[1].size()); ++i)
    {
        EXPECT_EQ (out[0][i], out[1][i]) << i;

        if (out[0][i] != out[1][i])
            break;
    }

    EXPECT_EQ (deEsserView[0], deEsserView[1]);
    EXPECT_EQ (eqView[0], eqView[1]);
    return { reductionsSeen, deEsserView[0].size() };
}
} // namespace

// Pieces in which nothing fades run each stage, and the output section's settled parts, over the
// whole piece; the result must be that of the pair-by-pair route, sample for sample, meters and
// displays included, whatever is switched when.
TEST (ChainPaths, BlocksMatchPairByPairWhileSwitching)
{
    using Set = juce::AudioChannelSet;

    for (const auto& layout : { Set::stereo(), Set::mono() })
    {
        SCOPED_TRACE (layout.getDescription());
        const auto run = compareRoutes (Builds::application, layout, 6, [] (VoiceProcessor& processor)
        {
            setSwitches (processor, everyStageBut ({ "loudnessOn" }), true);
            setPlain (processor, "deEsserListen", 1.0f);
            setPlain (processor, "deEsserThreshold", -40.0f);
            setPlain (processor, "eqLowGain", 6.0f);
            setPlain (processor, "eqHighGain", -4.0f);
            setPlain (processor, "outputLevel", 3.0f);
        });

        EXPECT_GT (run.deEsserCaptured, (size_t) 48000 * 6 / 2);
        EXPECT_GT (run.reductionsSeen, 100);
    }
}

// A plug-in reads fewer of the chain's values than the application, and with its one stage off the
// chain only delays: the block route takes shortcuts there (the stand-in delay of the input stage
// and the loudness stage's look-ahead in one move) that must still give the pair-by-pair result.
TEST (ChainPaths, EveryPluginsBlocksMatchPairByPairWhileSwitching)
{
    for (const auto* build : Builds::plugins())
    {
        for (const auto& layout : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
        {
            SCOPED_TRACE (juce::String (build->pluginName) + ", " + layout.getDescription());
            compareRoutes (*build, layout, 2, [] (VoiceProcessor&) {});
        }
    }
}
