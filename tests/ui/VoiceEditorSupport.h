#pragma once

#include "editor/VoiceEditor.h"
#include "engine/processor/VoiceProcessor.h"

#include "support/TestProcessor.h"

#include "GuiHarness.h"

#include <memory>

// What the application editor's tests share: the application's processor with its editor, as the
// standalone wrapper makes them, and the waits its panel animations need.
namespace voicetest
{
struct Opened
{
    Opened() : processor (makeProcessor (Builds::application, 48000.0, 512)), editor (processor->createEditor()) {}

    std::unique_ptr<VoiceProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    VoiceEditor& voiceEditor() const { return dynamic_cast<VoiceEditor&> (*editor); }
    VoiceContent& content() const { return voiceEditor().getContent(); }
    StagePanel& panel (const char* switchID) const { return *content().panelFor (switchID); }

    // Deletes the editor before the processor, as every host does.
    ~Opened() { editor.reset(); }
};

// Lets the desktop's animator finish every panel move (140 ms), within a bound.
inline bool settle (int timeoutMs = 3000)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (animator.isAnimating() && juce::Time::getMillisecondCounter() < end)
        uitest::pumpMessages (20);

    return ! animator.isAnimating();
}

// Where a panel is or, while it slides, where it is going.
inline juce::Rectangle<int> destinationOf (juce::Component& panel)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();
    return animator.isAnimating (&panel) ? animator.getComponentDestination (&panel) : panel.getBounds();
}
} // namespace voicetest
