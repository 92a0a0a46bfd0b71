#include "engine/processor/VoiceProcessor.h"
#include "kit/InfoSettings.h"
#include "kit/WindowSettings.h"
#include "plugin/Builds.h"
#include "support/TemporaryHome.h"

#include <benchmark/benchmark.h>

#include <memory>

// The shared settings files holding many keys of other programs (about 35 bytes a key: 200,000
// keys make 7 MB). Opening a plug-in's editor reads its zoom from "Window.settings" and, as its
// first open, writes it back; the help strip reads its flag from "Settings.settings" and a click
// writes it. Each round starts from a file this process has not read yet, as a host loading the
// plug-in anew would.
namespace
{
juce::String manyKeys (int count)
{
    juce::MemoryOutputStream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";

    for (int i = 0; i < count; ++i)
        text << "  <VALUE name=\"key." << i << "\" val=\"1.25\"/>\n";

    text << "</PROPERTIES>\n";
    return text.toString();
}

void openEditorWithManyKeys (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const TemporaryHome home;

    const auto text = manyKeys ((int) state.range (0));
    const auto windowSettings = pelk::settings::file().getFile();
    windowSettings.getParentDirectory().createDirectory();

    VoiceProcessor processor (Builds::eq);
    processor.prepareToPlay (48000.0, 512);

    for (auto _ : state)
    {
        state.PauseTiming();
        windowSettings.replaceWithText (text);
        pelk::settings::file().setFile ({});    // forgets what it read: the next read is fresh
        state.ResumeTiming();

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }

    state.counters["bytes"] = (double) text.getNumBytesAsUTF8();
}

void helpStripFlagWithManyKeys (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const TemporaryHome home;

    const auto text = manyKeys ((int) state.range (0));
    const auto file = pelk::detail::InfoSettings::fileLocation();
    file.getParentDirectory().createDirectory();

    for (auto _ : state)
    {
        state.PauseTiming();
        file.replaceWithText (text);
        state.ResumeTiming();

        pelk::detail::InfoSettings settings;
        settings.toggle();
        benchmark::DoNotOptimize (settings.isStripOn());
    }
}

void readManyKeys (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const TemporaryHome home;
    const auto file = home.folder().getChildFile ("Test.settings");
    file.replaceWithText (manyKeys ((int) state.range (0)));

    for (auto _ : state)
    {
        pelk::SettingsFile settings (file);
        benchmark::DoNotOptimize (settings.getValue ("key.7"));
    }
}

void writeManyKeys (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const TemporaryHome home;
    const auto file = home.folder().getChildFile ("Test.settings");
    file.replaceWithText (manyKeys ((int) state.range (0)));
    pelk::SettingsFile settings (file);
    int i = 0;

    for (auto _ : state)
        settings.setValue ("key.7", juce::String (++i));
}
} // namespace

BENCHMARK (readManyKeys)->ArgName ("keys")->Arg (200000)->Unit (benchmark::kMillisecond);
BENCHMARK (writeManyKeys)->ArgName ("keys")->Arg (200000)->Unit (benchmark::kMillisecond);
BENCHMARK (helpStripFlagWithManyKeys)->ArgName ("keys")->Arg (5000)->Arg (50000)->Arg (200000)->Unit (benchmark::kMillisecond);
BENCHMARK (openEditorWithManyKeys)->ArgName ("keys")->Arg (5000)->Arg (50000)->Arg (200000)->Arg (400000)->Arg (1000000)->Unit (benchmark::kMillisecond);
