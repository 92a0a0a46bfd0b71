#include "GuiHarness.h"

#include "engine/processor/VoiceProcessor.h"
#include "plugin/Builds.h"
#include "plugin/PartEditor.h"
#include "stageview/StageViewContent.h"
#include "stageview/StageWindow.h"
#include "support/ApplicationViews.h"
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

// Pixels that differ between the two images by more than the tolerance in some channel, and the
// area holding them.
int differingPixels (const juce::Image& a, const juce::Image& b, int tolerance, juce::Rectangle<int>* where = nullptr)
{
    int count = 0;
    juce::Rectangle<int> area;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

            if (std::abs (p.getRed() - q.getRed()) > tolerance || std::abs (p.getGreen() - q.getGreen()) > tolerance
                || std::abs (p.getBlue() - q.getBlue()) > tolerance || std::abs (p.getAlpha() - q.getAlpha()) > tolerance)
            {
                ++count;
                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
            }
        }

    if (where != nullptr)
        *where = area;

    return count;
}

// A view ticking while audio plays, painted frame by frame only where it asked, as its window
// paints it, shows what a paint of the whole view at the same moment shows.
struct TickingView
{
    juce::String name;
    VoiceProcessor& processor;
    juce::Component& top;
    std::function<void()> tick;
    int blockSize, blocksPerFrame;
};

void expectRepaintsCoverWhatChanged (const TickingView& view)
{
    SCOPED_TRACE (view.name);
    view.processor.setRateAndBufferSizeDetails (sampleRate, view.blockSize);
    view.processor.prepareToPlay (sampleRate, view.blockSize);
    view.top.setVisible (true);

    EditorFrames frames (view.top, view.tick);
    frames.paintPending();
    juce::int64 painted = 0;
    int frame = 0, firstDiffering = -1;
    juce::Rectangle<int> differingArea;

    // Compared every few frames, so that a change missed and later covered by another still shows.
    const auto compare = [&]
    {
        const auto whole = view.top.createComponentSnapshot (view.top.getLocalBounds(), true, 1.0f);
        // A translucent fill cut by a repaint's edge may round one step differently from one
        // drawn whole.
        if (firstDiffering < 0 && differingPixels (frames.getPicture(), whole, 1, &differingArea) > 0)
        {
            firstDiffering = frame;
            uitest::writePng (frames.getPicture(), "EditorRepaints." + view.name + ".differing");
            uitest::writePng (whole, "EditorRepaints." + view.name + ".whole");

            // Both around the difference, enlarged, to look at.
            const auto around = differingArea.expanded (24).getIntersection (whole.getBounds());
            const auto enlarged = [&around] (const juce::Image& picture)
            {
                return picture.getClippedImage (around).rescaled (around.getWidth() * 8, around.getHeight() * 8,
                                                                  juce::Graphics::lowResamplingQuality);
            };
            uitest::writePng (enlarged (frames.getPicture()), "EditorRepaints." + view.name + ".differing.close");
            uitest::writePng (enlarged (whole), "EditorRepaints." + view.name + ".whole.close");
        }
    };

    run (view.processor, both (speechLike (2.0)), view.blockSize, afterEach ([&] (int block)
    {
        if (block % view.blocksPerFrame == view.blocksPerFrame - 1)
        {
            frames.frame();
            painted += frames.pixelsPainted();

            if (++frame % 7 == 0)
                compare();
        }
    }));

    compare();
    EXPECT_EQ (firstDiffering, -1) << "the frame painted as asked differs from the whole view in "
                                   << differingArea.toString();
    EXPECT_GT (painted, 0) << "nothing moved";

    uitest::writePng (frames.getPicture(), "EditorRepaints." + view.name);
}
} // namespace

// Each plug-in's editor asks to repaint everything that changes as its meters and displays move.
TEST (EditorRepaints, EveryPlugInsRepaintsCoverWhatChanged)
{
    for (const auto* build : Builds::plugins())
    {
        VoiceProcessor processor (*build);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto& content = dynamic_cast<PartEditor&> (*editor).getContent();

        expectRepaintsCoverWhatChanged ({ build->stagePrefix, processor, *editor,
                                          [&content] { content.tick (blockSize * blocksPerTick / sampleRate); },
                                          blockSize, blocksPerTick });
    }
}

// The application's editor in its full and its slim view at a zoom of 1, its ticks 33 ms apart.
TEST (EditorRepaints, TheApplicationsEditorRepaintsCoverWhatChanged)
{
    for (const auto& [view, name] : { std::pair { VoiceContent::View::full, "main" }, std::pair { VoiceContent::View::slim, "slim" } })
    {
        VoiceProcessor processor (Builds::application);
        ApplicationEditor application (processor, view);

        expectRepaintsCoverWhatChanged ({ name, processor, *application.editor,
                                          [&application] { application.tick (blockSize * blocksPerTick / sampleRate); },
                                          blockSize, blocksPerTick });
    }
}

// The stage view at its default size, a display frame every 16.7 ms, with every tone stage
// shaping so that each card's plot and readout moves, and part way through settings that change
// cards' still parts (a law, a mark, a stage switched off, whose title dims) while audio plays.
TEST (EditorRepaints, TheStageViewsRepaintsCoverWhatChanged)
{
    VoiceProcessor processor (Builds::application);

    shapeEveryToneStage (processor);

    StageViewContent content (processor);
    content.setSize (StageWindow::defaultWidth, StageWindow::defaultHeight);
    auto now = 1000.0;
    int frame = 0;

    const auto set = [&processor] (const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };

    expectRepaintsCoverWhatChanged ({ "stage", processor, content, [&]
                                      {
                                          if (++frame == 40)
                                          {
                                              set ("compressorThreshold", -20.0f);
                                              set ("deEsserFrequency", 8000.0f);
                                          }
                                          else if (frame == 80)
                                          {
                                              set ("compressorOn", 0.0f);
                                              set ("outputOn", 0.0f);
                                          }

                                          content.frame (now += 1000.0 / 60.0);
                                      },
                                      400, 2 });
}
