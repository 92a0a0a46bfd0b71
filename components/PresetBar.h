#pragma once

#include "engine/processor/VoiceProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Where the preset bar's questions and messages go. Without one the bar shows JUCE alert windows;
// tests put their own in place to answer.
struct PresetDialogs
{
    virtual ~PresetDialogs() = default;

    virtual void ask (const juce::String& title, const juce::String& message, const juce::String& initialText,
                      const juce::String& okText, std::function<void (const juce::String&)> onOk) = 0;
    virtual void confirm (const juce::String& title, const juce::String& message, const juce::String& yesText,
                          std::function<void()> onYes) = 0;
    virtual void tell (const juce::String& title, const juce::String& message) = 0;
};

// The strip through which the user works with presets: previous and next arrows, the name of the
// current preset (with " *" once something changed since it was loaded) that opens the preset
// menu, and a save button. Message thread only.
class PresetBar : public juce::Component,
                  private juce::Timer
{
public:
    explicit PresetBar (VoiceProcessor& processor);
    ~PresetBar() override;

    void resized() override;
    void timerCallback() override;

    // Recomputes the shown name and marker; with readNames the user preset names are read first.
    void refreshName (bool readNames);

    // The current program: 0 "Default", 1..F the factory presets, F + 1.. the user presets.
    int currentIndex() const;
    juce::String suggestedName() const;

    void loadIndex (int index);
    void saveAs (const juce::String& name);

    // Menu items beyond the factory programs: the commands, then the user presets, whose items
    // start far above the commands so that no count of presets reaches them.
    enum MenuItem
    {
        saveAsItem = 10000,
        renameItem = 10001,
        deleteItem = 10002,
        showFolderItem = 10003,
        firstUserItem = 20000
    };

    // The preset menu as it stands, after reading the user preset names again; shownNames receives
    // the names its user items stand for.
    juce::PopupMenu createMenu (juce::StringArray& shownNames);
    // What a menu result does; user items are read through the names the menu showed.
    void menuChosen (int result, const juce::StringArray& shownNames);
    void showMenu();

    void askToSave (const juce::String& initialName);
    void askToRename (const juce::String& oldName);
    void askToDelete (const juce::String& name);

    void ask (const juce::String& title, const juce::String& message, const juce::String& initialText,
              const juce::String& okText, std::function<void (const juce::String&)> onOk);
    void confirm (const juce::String& title, const juce::String& message, const juce::String& yesText,
                  std::function<void()> onYes);
    void tell (const juce::String& title, const juce::String& message);

    class NameButton : public juce::Button
    {
    public:
        NameButton() : juce::Button ("Presets") {}

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        juce::String text;
    };

    class ArrowButton : public juce::Button
    {
    public:
        ArrowButton (const juce::String& name, bool right) : juce::Button (name), pointsRight (right) {}

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        const bool pointsRight;
    };

    class SaveButton : public juce::Button
    {
    public:
        SaveButton() : juce::Button ("Save") {}

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    bool showArrows = true;

    // The bar's dialogs go here when set (not owned); otherwise alert windows show them.
    PresetDialogs* dialogs = nullptr;

private:
    int factoryCount() const { return processor.presets.size(); }
    // Loads the user preset listed under the name; a file that cannot be read loads nothing.
    void loadUserPreset (const juce::String& name);
    void step (int delta);
    bool differsFromFactory (int program) const;
    bool differsFromFile() const;

    juce::String presetPath;
    juce::int64 presetTime = 0;
    juce::ValueTree presetTree;
    int ticks = 0;
    VoiceProcessor& processor;
    juce::StringArray userNames;
    std::unique_ptr<juce::AlertWindow> dialog;
    // Tells the answer of a replaced name dialog from that of the open one.
    int dialogSerial = 0;

    ArrowButton previousButton { "Previous", false };
    ArrowButton nextButton { "Next", true };
    NameButton nameButton;
    SaveButton saveButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBar)
};
