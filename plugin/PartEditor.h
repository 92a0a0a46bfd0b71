#pragma once

#include "kit/HostWindows.h"
#include "plugin/PartContent.h"

#include <juce_audio_processors/juce_audio_processors.h>

class VoiceProcessor;

// The editor a plug-in gives its host: a thin frame that shows one PartContent at its natural
// size, scaled by the zoom stored per plug-in (half to double size).
class PartEditor : public juce::AudioProcessorEditor
{
public:
    explicit PartEditor (VoiceProcessor&);
    ~PartEditor() override;

    void resized() override;

    PartContent& getContent() noexcept { return content; }

private:
    void applyZoom (double zoom);

    const juce::String pluginName;
    PartContent content;
    pelk::hostwindows::KeepClickable keepClickable { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PartEditor)
};
