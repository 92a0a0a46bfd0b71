#pragma once

#include "kit/SettingsFile.h"

#include <juce_events/juce_events.h>

namespace pelk::detail
{
// The help strip's on/off flag, which every program of the family shares through the key
// "infoStrip" of "Settings.settings" in the folder "pelkaudio" among the user's application
// settings. One instance per process while any strip holds it (through
// juce::SharedResourcePointer); it notices, once a second, when another program has changed the
// file, and tells every strip of this process through its change messages. Message thread only.
class InfoSettings : public juce::ChangeBroadcaster,
                     private juce::Timer
{
public:
    InfoSettings();
    ~InfoSettings() override;

    // True until the file says otherwise; a missing file or key reads as on.
    bool isStripOn() const noexcept { return stripOn; }

    // The help button's click: flips the flag for the whole family, writes it to the file at once
    // and tells every strip.
    void toggle();

    // One look at the file (the once-a-second timer's work): when its modification time moved,
    // re-reads the flag and tells the strips if it changed.
    void poll();

    // Where the flag lives for the current user.
    static juce::File fileLocation();

private:
    void timerCallback() override;

    SettingsFile settingsFile;
    juce::int64 lastModified = 0;
    bool stripOn = true;
    bool savePending = false;    // the last write failed

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoSettings)
};
} // namespace pelk::detail
