#pragma once

#include "editor/VoiceEditor.h"
#include "engine/processor/VoiceProcessor.h"

#include "support/Run.h"
#include "support/Signals.h"
#include "support/TestProcessor.h"

#include "GuiHarness.h"

#include <memory>

// What the application editor's tests share: the application's processor with its editor, as the
// standalone wrapper makes them, a voice played through it, presses delivered through its window,
// and the waits its panel animations and posted calls need.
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

// Lets the desktop's animator finish every panel move (140 ms); whether it did.
inline bool settle()
{
    auto& animator = juce::Desktop::getInstance().getAnimator();
    return waitUntil ([&animator] { return ! animator.isAnimating(); });
}

// Plays a voice through the whole chain, ticking the editor every 33 ms of audio as its timer
// would, so the meters, glows and curves show a voice in flight.
inline void playVoice (Opened& opened, double seconds = 1.7)
{
    constexpr int blockSize = 528;   // three blocks per 33 ms tick at 48 kHz
    const auto voice = voiceLike (samplesIn (seconds, 48000.0), 48000.0, 7);

    run (*opened.processor, both (voice), blockSize, afterEach ([&] (int block) {
             if ((block + 1) % 3 == 0)
                 opened.content().tick();
         }));
}

// A press and release at a point of a component on the desktop, delivered through its window as
// the window system would: the component under the point takes it, and so do the desktop's global
// mouse listeners. Each click comes a second after the last, so none counts as a double click.
inline void clickThroughWindow (juce::Component& component, juce::Point<int> at, juce::ModifierKeys keys = {})
{
    static auto time = juce::Time::currentTimeMillis();
    time += 1000;

    auto* peer = component.getPeer();
    ASSERT_NE (peer, nullptr) << "not on the desktop";

    const auto inWindow = peer->getComponent().getLocalPoint (&component, at.toFloat());
    const auto send = [&] (juce::ModifierKeys mods, juce::int64 when)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, when);
    };

    // The keys held come from JUCE's record of the keyboard, as they would with a real press.
    const auto heldBefore = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = keys.withoutMouseButtons();
    send (keys.withFlags (juce::ModifierKeys::leftButtonModifier), time);
    send (keys.withoutMouseButtons(), time + 50);
    juce::ModifierKeys::currentModifiers = heldBefore;
}

// Where a panel is or, while it slides, where it is going.
inline juce::Rectangle<int> destinationOf (juce::Component& panel)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();
    return animator.isAnimating (&panel) ? animator.getComponentDestination (&panel) : panel.getBounds();
}
} // namespace voicetest
