#pragma once

#include "components/StagePanel.h"
#include "kit/Knob.h"
#include "kit/LookAndFeel.h"

#include "support/Run.h"
#include "support/Signals.h"
#include "support/TestProcessor.h"

#include "GuiHarness.h"

#include <functional>
#include <map>
#include <string>

// What the stage panel tests share: sizing a panel by its content area, reading child bounds in
// that area's coordinates, reading a knob's published glow, and running real audio through a
// processor while ticking a panel as the editors do.
namespace paneltest
{
// The panel base puts the content area 10 px in from the sides and 52 px down, and keeps 12 px
// free under it; with no shadow margins the panel is 20 px wider and 64 px taller than its content.
constexpr int contentX = 10, contentY = 52;

inline void sizeForContent (StagePanel& panel, int width, int height)
{
    panel.setBounds (0, 0, width + 20, height + 64);
}

inline juce::Rectangle<int> inContent (const juce::Component& child)
{
    return child.getBounds().translated (-contentX, -contentY);
}

// A table of named bounds, printed whole when it differs.
using Bounds = std::map<std::string, juce::Rectangle<int>>;

inline std::string describe (const Bounds& bounds)
{
    std::string text;

    for (const auto& [name, r] : bounds)
        text += "  " + name + " " + r.toString().toStdString() + "\n";

    return text;
}

// The level a knob last published for its face to draw; 0 before it ever glowed.
inline float glowOf (const qvl::Knob& knob)
{
    const auto& value = knob.slider.getProperties()["pelkGlow"];
    return value.isVoid() ? 0.0f : (float) (double) value;
}

// A knob that starts dark and is ticked once with 0.1 s rises straight to its target, which is
// 0.85 of the activity level it was given (full glow is kept for a touch).
inline float activityFromGlow (const qvl::Knob& knob)
{
    return glowOf (knob) / 0.85f;
}

// Every knob of the panel is bound to a parameter of the state it was built on (a knob whose
// parameter the state lacks stays unbound and untitled). Plug-in states hold only their own stage.
inline ::testing::AssertionResult everyKnobIsBound (const juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* knob = dynamic_cast<const qvl::Knob*> (child); knob != nullptr && knob->slider.getTitle().isEmpty())
            return ::testing::AssertionFailure() << "a knob at " << knob->getBounds().toString() << " is unbound";

        if (auto result = everyKnobIsBound (*child); ! result)
            return result;
    }

    return ::testing::AssertionSuccess();
}

// Ticks are 33 ms apart, as in both editors: 1584 samples at 48 kHz, three blocks of 528.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 528;
constexpr int blocksPerTick = 3;
constexpr float tickSeconds = 0.033f;

inline std::unique_ptr<VoiceProcessor> makeTickedProcessor (const BuildConstants& build)
{
    return makeProcessor (build, sampleRate, blockSize);
}

// Runs the signal through the processor on both channels and, after every third block, takes the
// readings and hands them to the panel, as an editor's tick would. Returns the last readings.
inline VoiceProcessor::MeterReadings play (VoiceProcessor& processor, StagePanel& panel, const Signal& mono)
{
    VoiceProcessor::MeterReadings last;

    run (processor, both (mono), blockSize, afterEach ([&] (int block) {
             if ((block + 1) % blocksPerTick == 0)
             {
                 last = processor.takeMeterReadings();
                 panel.refresh (last, tickSeconds);
             }
         }));

    return last;
}

// Renders the panel at its real size with the editors' look-and-feel and writes it as a PNG.
inline juce::File writePicture (StagePanel& panel, const juce::String& name)
{
    qvl::LookAndFeel lookAndFeel;
    panel.setLookAndFeel (&lookAndFeel);
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    const auto image2x = panel.createComponentSnapshot (panel.getLocalBounds(), true, 2.0f);
    panel.setLookAndFeel (nullptr);

    uitest::writePng (image2x, name + "@2x");
    return uitest::writePng (image, name);
}
} // namespace paneltest
