#include "PinkNoise.h"
#include "engine/processor/VoiceProcessor.h"
#include "plugin/Builds.h"
#include "plugin/PartEditor.h"
#include "stageview/StageWindow.h"
#include "support/ApplicationViews.h"
#include "support/EditorFrames.h"
#include "support/TemporaryHome.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>

// What an open editor costs the message thread while audio plays: one frame is the content's
// 33 ms tick (the meters and displays taking the audio's readings) and the paint of what the tick
// asked to repaint, as the window would do it. Between frames the processor plays 33 ms of a
// voice's stand-in, outside the timing: pink noise at -20 dBFS in syllables, with pauses, so that
// every meter and display moves (the expander's works in the gaps). "core_percent" is the share
// of one core the editor takes at 30 frames a second; "pixels" is the area painted per frame.
// The stage view's frames come with the display's, 60 a second, with 16.7 ms of audio each.
namespace
{
constexpr double sampleRate = 48000.0;

// The audio of one frame: blocks of a size, as a host would play them.
struct FrameAudio
{
    int blockSize, blocks;

    double seconds() const { return blockSize * blocks / sampleRate; }
};

constexpr FrameAudio editorTick { 528, 3 };    // three blocks make one 33 ms tick at 48 kHz
constexpr FrameAudio displayFrame { 400, 2 };  // 60 frames a second
constexpr double tickSeconds = editorTick.blockSize * editorTick.blocks / sampleRate;

// The processor as a host plays it: one frame's audio of the noise per call, looping.
class Playback
{
public:
    Playback (juce::AudioProcessor& p, FrameAudio frame) : processor (p), audio (frame), buffer (2, frame.blockSize)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, audio.blockSize);
        processor.prepareToPlay (sampleRate, audio.blockSize);
    }

    void playOneTick()
    {
        for (int block = 0; block < audio.blocks; ++block)
        {
            for (int channel = 0; channel < 2; ++channel)
                buffer.copyFrom (channel, 0, noise, channel, position, audio.blockSize);

            position = (position + audio.blockSize) % (noise.getNumSamples() - audio.blockSize);
            processor.processBlock (buffer, midi);
        }
    }

private:
    // Four syllables a second for 1.5 s, then half a second of the room at -60 dB.
    static juce::AudioBuffer<float> speechLike()
    {
        auto noise = benchPinkNoise (96000);

        for (int i = 0; i < noise.getNumSamples(); ++i)
        {
            const auto t = i / sampleRate;
            const auto inPause = std::fmod (t, 2.0) >= 1.5;
            const auto gain = inPause ? 0.001 : 0.5 * (1.0 - std::cos (juce::MathConstants<double>::twoPi * 4.0 * t));

            for (int channel = 0; channel < 2; ++channel)
                noise.setSample (channel, i, (float) (noise.getSample (channel, i) * gain));
        }

        return noise;
    }

    juce::AudioProcessor& processor;
    FrameAudio audio;
    juce::AudioBuffer<float> noise = speechLike();
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int position = 0;
};

// The processor time this thread has used: the frames' share of a core, whatever else the
// machine is doing.
double threadSeconds()
{
    timespec now {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

// One timed frame, kept out of line so that a profiler can collect it alone
// (valgrind --tool=callgrind --toggle-collect='*timedFrame*').
[[gnu::noinline]] void timedFrame (EditorFrames& frames)
{
    frames.frame();
}

// Frames of an editor with audio playing: a second of them to let the meters settle, then the
// timed ones. Reusable for any editor whose content ticks: give it the top-level component, the
// tick and the audio of a frame.
void runFrames (benchmark::State& state, const juce::String& name, juce::AudioProcessor& processor, juce::Component& editor,
                std::function<void()> tick, FrameAudio audio = editorTick)
{
    Playback playback (processor, audio);
    editor.setVisible (true);
    EditorFrames frames (editor, std::move (tick));
    frames.paintPending();

    for (int i = 0; i < (int) std::round (1.0 / audio.seconds()); ++i)
    {
        playback.playOneTick();
        frames.frame();
    }

    juce::int64 pixels = 0;
    double frameSeconds = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        playback.playOneTick();
        state.ResumeTiming();

        const auto start = threadSeconds();
        timedFrame (frames);
        frameSeconds += threadSeconds() - start;
        pixels += frames.pixelsPainted();
    }

    // The window as the last frame left it, to compare a change's pictures with those before it:
    // TARVIK_BENCH_PICTURES names a folder. Two builds' pictures are of the same frame when each
    // times one (--benchmark_min_time=0.001 does for the application's editors and the stage view).
    if (const auto* folder = std::getenv ("TARVIK_BENCH_PICTURES"))
    {
        const auto file = juce::File (folder).getChildFile (juce::File::createLegalFileName (name) + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (frames.getPicture(), out);
    }

    const auto frameCount = (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
    state.counters["pixels"] = (double) pixels / frameCount;
    state.counters["core_percent"] = 100.0 * frameSeconds / frameCount / audio.seconds();
}

void pluginEditor (benchmark::State& state, const BuildConstants* build)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const TemporaryHome home;    // the editor stores its zoom

    VoiceProcessor processor (*build);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto& content = dynamic_cast<PartEditor&> (*editor).getContent();

    runFrames (state, build->pluginName, processor, *editor, [&content] { content.tick (tickSeconds); });
}

// The application's editor in its full view at a zoom of 1, whatever the screen.
void mainEditor (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const TemporaryHome home;

    VoiceProcessor processor (Builds::application);
    ApplicationEditor application (processor);

    runFrames (state, "mainEditor", processor, *application.editor, [&application] { application.tick (tickSeconds); });
}

// The application's editor in its slim view (the strip) at a zoom of 1.
void slimView (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const TemporaryHome home;

    VoiceProcessor processor (Builds::application);
    ApplicationEditor application (processor, VoiceContent::View::slim);

    runFrames (state, "slimView", processor, *application.editor, [&application] { application.tick (tickSeconds); });
}

// The stage view at its default size, each frame its display-frame update and the paint of what
// moved, with every tone stage shaping: Clarify cutting, the EQ's mid boost and high-pass, the
// de-esser and the compressor working.
void stageView (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const TemporaryHome home;    // the graph reads its SMOOTH/FINE flag

    VoiceProcessor processor (Builds::application);

    shapeEveryToneStage (processor);

    StageViewContent content (processor);
    content.setSize (StageWindow::defaultWidth, StageWindow::defaultHeight);
    auto now = 1000.0;

    runFrames (state, "stageView", processor, content, [&] { content.frame (now += 1000.0 * displayFrame.seconds()); }, displayFrame);
}
} // namespace

BENCHMARK (mainEditor)->Unit (benchmark::kMicrosecond);
BENCHMARK (slimView)->Unit (benchmark::kMicrosecond);
BENCHMARK (stageView)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (pluginEditor, eq, &Builds::eq)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (pluginEditor, deEsser, &Builds::deEsser)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (pluginEditor, limiter, &Builds::limiter)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (pluginEditor, input, &Builds::input)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (pluginEditor, compressor, &Builds::compressor)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (pluginEditor, expander, &Builds::expander)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (pluginEditor, loudness, &Builds::loudness)->Unit (benchmark::kMicrosecond);
