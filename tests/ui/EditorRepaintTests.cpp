#include "GuiHarness.h"

#include "engine/processor/VoiceProcessor.h"
#include "plugin/Builds.h"
#include "plugin/PartEditor.h"
#include "support/EditorFrames.h"
#include "support/Run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 528, blocksPerTick = 3;    // a tick every 33 ms

// A voice's stand-in: pink noise in syllables, four a second, with a pause in the middle, so
// that every meter and display rises and falls.
Signal speechLike (double seconds)
{
    auto signal = pinkNoise (0.3f, samplesIn (seconds, sampleRate), 35);

    for (size_t i = 0; i < signal.size(); ++i)
    {
        const auto t = (double) i / sampleRate;
        const auto inPause = t > 1.0 && t < 1.5;
        signal[i] *= inPause ? 0.001f : (float) (0.5 * (1.0 - std::cos (juce::MathConstants<double>::twoPi * 4.0 * t)));
    }

    return signal;
}

// Pixels that differ between the two images by more than the tolerance in some channel.
int differingPixels (const juce::Image& a, const juce::Image& b, int tolerance)
{
    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

            if (std::abs (p.getRed() - q.getRed()) > tolerance || std::abs (p.getGreen() - q.getGreen()) > tolerance
                || std::abs (p.getBlue() - q.getBlue()) > tolerance || std::abs (p.getAlpha() - q.getAlpha()) > tolerance)
                ++count;
        }

    return count;
}
} // namespace

// Each plug-in's editor, ticking while audio plays, asks to repaint everything that changes:
// painted frame by frame only where it asked, as its window paints it, it shows what a paint of
// the whole editor at the same moment shows.
TEST (EditorRepaints, EveryPlugInsRepaintsCoverWhatChanged)
{
    for (const auto* build : Builds::plugins())
    {
        SCOPED_TRACE (build->pluginName);
        VoiceProcessor processor (*build);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto& content = dynamic_cast<PartEditor&> (*editor).getContent();
        editor->setVisible (true);

        EditorFrames frames (*editor, [&content] { content.tick (blockSize * blocksPerTick / sampleRate); });
        frames.paintPending();
        juce::int64 painted = 0;

        run (processor, both (speechLike (2.0)), blockSize, afterEach ([&] (int block)
        {
            if (block % blocksPerTick == blocksPerTick - 1)
            {
                frames.frame();
                painted += frames.pixelsPainted();
            }
        }));

        const auto whole = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        // A translucent fill cut by a repaint's edge may round one step differently from one
        // drawn whole.
        const auto differing = differingPixels (frames.getPicture(), whole, 1);
        EXPECT_EQ (differing, 0);
        EXPECT_GT (painted, 0) << "nothing moved";

        uitest::writePng (frames.getPicture(), juce::String ("EditorRepaints.") + build->stagePrefix);

        if (differing > 0)
            uitest::writePng (whole, juce::String ("EditorRepaints.") + build->stagePrefix + ".whole");
    }
}
