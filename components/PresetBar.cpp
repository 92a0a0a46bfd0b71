/*
 * Runs the preset bar: a name button that opens the preset menu, previous and next arrows, and a
 * save button. All presets share one list: 0 is Default, 1 to factoryCount() are the factory
 * presets (processor.presets[index - 1]), and after them come the user's files in userNames order.
 * currentIndex maps the processor's state onto that list; step, loadIndex and the menu map back. A
 * 250 ms timer calls refreshName, which shows the name in capitals and adds " *" when the
 * parameters differ from the loaded preset. Save, rename and delete go through ask, confirm and
 * tell, which use the dialogs object when one is set and JUCE alert windows otherwise.
 */
#include "components/PresetBar.h"

#include "components/VoxPresets.h"
#include "kit/Fonts.h"
#include "kit/Help.h"
#include "kit/Palettes.h"
#include "platform/Services.h"

#include <chrono>
#include <cmath>
#include <filesystem>

namespace
{
constexpr int tickMilliseconds = 250;
// The names on disk are read again every eighth tick: every two seconds.
constexpr int ticksPerListing = 8;
constexpr int buttonHeight = 26;
constexpr int saveWidth = 32;
constexpr int arrowWidth = 26;
// The space kept between the name button and the arrows.
constexpr int nameGap = 4;
// A change the marker shows, in normalised units; loading changes only what differs by more than
// the second.
constexpr float markedChange = 0.001f;
constexpr float loadedChange = 1.0e-6f;
// Above this many menu lines the factory presets go into one submenu per category.
constexpr int flatMenuLines = 30;

#if JUCE_LINUX
const char* const showFolderText = "Show My Presets in File Manager";
#else
const char* const showFolderText = "Show My Presets in Finder";
#endif

// The file's modification time in nanoseconds, 0 when it cannot be examined. JUCE reads whole
// seconds here, and a preset saved twice within a second must still be read again.
juce::int64 modificationStamp (const juce::File& file)
{
    // A default-constructed File has no path to examine.
    if (file == juce::File())
        return 0;

    std::error_code error;
    // The error_code overload reports failure through error instead of throwing.
    const auto time = std::filesystem::last_write_time (file.getFullPathName().toStdString(), error);

    if (error)
        return 0;

    // Only ever compared for equality with presetTime, so which epoch the clock counts from does
    // not matter.
    return (juce::int64) std::chrono::duration_cast<std::chrono::nanoseconds> (time.time_since_epoch()).count();
}

juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

void setWithGesture (juce::RangedAudioParameter& parameter, float normalisedValue)
{
    // Wrapping the change in a begin/end pair lets the host record each loaded value as one
    // complete gesture.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}

juce::Path chevron (juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
{
    juce::Path path;
    path.startNewSubPath (a);
    path.lineTo (b);
    path.lineTo (c);
    return path;
}

const juce::PathStrokeType chevronStroke { 1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };

// The background of the arrow and save buttons: nothing until the mouse is over them.
void paintSmallButtonBackground (juce::Graphics& g, const juce::Button& button, bool highlighted, bool down)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    // The background is inset 3.5 pixels per side, so a button 6 pixels or less across draws none;
    // a 26 x 26 button gets a 19 x 19 plate.
    if (w - 6.0f <= 0.0f || h - 6.0f <= 0.0f)
        return;

    if (down)
        g.setColour (qvl::style::colours::muted.withAlpha ((juce::uint8) (highlighted ? 71 : 56)));
    else
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (highlighted ? 15 : 0)));

    g.fillRoundedRectangle ({ 3.5f, 3.5f, std::max (w - 7.0f, 0.0f), std::max (h - 7.0f, 0.0f) }, 1.6f);
}
} // namespace

PresetBar::PresetBar (VoiceProcessor& p)
    : processor (p), userNames (VoxPresets::names (p.build))
{
    previousButton.onClick = [this] { step (-1); };
    nextButton.onClick = [this] { step (1); };
    nameButton.onClick = [this] { showMenu(); };
    // Offers the current preset's name, so saving straight away writes over that preset (after the
    // replace question).
    saveButton.onClick = [this] { askToSave (suggestedName()); };

    previousButton.setTooltip ("Previous preset");
    nextButton.setTooltip ("Next preset");
    nameButton.setTooltip ("Presets");
    saveButton.setTooltip ("Save preset");

    pelk::setHelp (previousButton, "Previous Preset", "Loads the preset before this one in the list.");
    pelk::setHelp (nextButton, "Next Preset", "Loads the next preset in the list.");
    pelk::setHelp (nameButton, "Presets",
                   "The ready-made strips, and any you have saved yourself. A * after the name means you have changed "
                   "something since loading it.");
    pelk::setHelp (saveButton, "Save Preset",
                   "Saves everything - every control and the order of the stages - as a preset of your own. Your "
                   "presets can be renamed and deleted from the list; the built-in ones cannot be changed.");

    for (auto* button : std::initializer_list<juce::Component*> { &previousButton, &nextButton, &nameButton, &saveButton })
        addAndMakeVisible (button);

    // Sets the name before the first paint; the timer keeps it current after that.
    refreshName (true);
    startTimer (tickMilliseconds);
}

PresetBar::~PresetBar() = default;

void PresetBar::resized()
{
    const auto w = getWidth();
    const auto y = (getHeight() - buttonHeight) / 2;

    const auto s = std::min (saveWidth, w);
    saveButton.setBounds (w - s, y, s, buttonHeight);
    auto r = w - s;

    previousButton.setVisible (showArrows);
    nextButton.setVisible (showArrows);

    // Laid out from right to left, next arrow then previous, each clamped to the width still left.
    if (showArrows)
    {
        const auto n = std::min (arrowWidth, r);
        r -= n;
        nextButton.setBounds (r, y, n, buttonHeight);

        const auto p = std::min (arrowWidth, r);
        r -= p;
        previousButton.setBounds (r, y, p, buttonHeight);
    }

    // The name button takes the rest less the gap. For example, w = 200 leaves 200 - 32 - 26 - 26
    // = 116, so the name button is 112 wide. Below nameGap + 1 pixels it gets zero width.
    nameButton.setBounds (0, y, r >= nameGap + 1 ? r - nameGap : 0, buttonHeight);
}

void PresetBar::timerCallback()
{
    ++ticks;
    // Every tick compares the parameters; only every eighth also lists the folder.
    refreshName (ticks % ticksPerListing == 0);
}

int PresetBar::currentIndex() const
{
    const auto loadedName = VoxPresets::loaded (processor);

    if (loadedName.isNotEmpty())
    {
        // A loaded user preset that is still listed wins. A name no longer on disk falls through
        // to the processor's current program.
        const auto position = userNames.indexOf (loadedName);

        if (position >= 0)
            return factoryCount() + 1 + position;
    }

    return processor.presets.getCurrent();
}

juce::String PresetBar::suggestedName() const
{
    const auto loadedName = VoxPresets::loaded (processor);

    if (loadedName.isNotEmpty())
        return loadedName;

    const auto index = currentIndex();

    // Index 0 is Default, even when the processor reports less.
    if (index <= 0)
        return "Default";

    if (index <= factoryCount())
        return processor.presets[index - 1].name;

    return userNames[index - factoryCount() - 1];
}

bool PresetBar::differsFromFactory (int program) const
{
    // Program 0 (Default) has no preset entry, so every parameter is compared with its default.
    const auto* preset = program >= 1 ? &processor.presets[program - 1] : nullptr;

    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (parameter == nullptr || processor.presets.isIgnored (*parameter))
            continue;

        // A parameter the preset does not list is compared with its default value.
        auto target = parameter->getDefaultValue();

        if (preset != nullptr)
        {
            const auto& id = parameter->getParameterID();
            const auto entry = std::find_if (preset->values.begin(), preset->values.end(),
                                             [&id] (const auto& value) { return value.first == id; });

            if (entry != preset->values.end())
                target = parameter->convertTo0to1 (entry->second);
        }

        // Compared in normalised units; a drift of 0.0005 stays unmarked, while 0.002 adds the *.
        if (std::abs (parameter->getValue() - target) > markedChange)
            return true;
    }

    return false;
}

bool PresetBar::differsFromFile() const
{
    // No file read yet, or one that did not parse: nothing to compare with, so no *.
    if (! presetTree.isValid())
        return false;

    const auto* bypass = processor.bypassParameter;

    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);

        // Bypass is left out, so switching it never marks the preset as changed.
        if (parameter == nullptr || p == bypass)
            continue;

        if (std::abs (parameter->getValue() - VoxPresets::targetIn (presetTree, *parameter)) > markedChange)
            return true;
    }

    // Reordering the stages alone also counts as a change.
    return processor.getOrder() != VoxPresets::orderIn (presetTree);
}

void PresetBar::refreshName (bool readNames)
{
    if (readNames)
    {
        const auto onDisk = VoxPresets::names (processor.build);

        // Assigned only on a change, keeping the list as it was when nothing moved on disk.
        if (onDisk != userNames)
            userNames = onDisk;
    }

    const auto index = currentIndex();
    const auto f = factoryCount();
    juce::String name;

    if (index > f)
        name = userNames[index - f - 1];
    else if (index < 1)
        name = "Default";
    else
        name = processor.presets[index - 1].name;

    auto shown = name.toUpperCase();
    const auto loadedName = VoxPresets::loaded (processor);
    bool modified;

    // The file is read again only when its path or its modification stamp differs from the cached
    // ones; otherwise presetTree is reused on every tick.
    if (loadedName.isNotEmpty())
    {
        const auto file = VoxPresets::find (processor.build, loadedName);
        const auto time = modificationStamp (file);

        const auto path = file.getFullPathName();
        // Paths compare as the file system compares names.
        const auto samePath = juce::File::areFileNamesCaseSensitive() ? path == presetPath : path.equalsIgnoreCase (presetPath);

        if (! samePath || time != presetTime)
        {
            presetPath = path;
            presetTime = time;
            presetTree = VoxPresets::read (file);
        }

        modified = differsFromFile();
    }
    else
    {
        // No user preset loaded: compare with the processor's current factory program.
        modified = differsFromFactory (processor.presets.getCurrent());
    }

    if (modified)
        shown << " *";

    // Repaints only when the shown text changes.
    if (shown != nameButton.text)
    {
        nameButton.text = shown;
        nameButton.repaint();
    }
}

void PresetBar::step (int delta)
{
    // Wraps both ways. With 10 factory presets and 3 user presets there are 14 entries: stepping
    // back from 0 gives (0 - 1 + 14) % 14 = 13, the last user preset, and stepping on from 13
    // gives 0.
    const auto programs = factoryCount() + userNames.size() + 1;
    loadIndex ((currentIndex() + delta + programs) % programs);
}

void PresetBar::loadIndex (int index)
{
    const auto f = factoryCount();
    // Clamped so that an index from a stale count still names an entry.
    index = juce::jlimit (0, f + userNames.size(), index);

    if (index <= f)
        processor.loadBuiltInPreset (index);
    else
        loadUserPreset (userNames[index - f - 1]);

    // Reads the folder again, so the name and * match the new preset at once.
    refreshName (true);
}

void PresetBar::loadUserPreset (const juce::String& name)
{
    const auto preset = VoxPresets::read (VoxPresets::find (processor.build, name));

    // An unreadable file changes no parameter; only the list is updated.
    if (! preset.isValid())
    {
        // Moved away or deleted outside the program: the list shows what is there now.
        userNames = VoxPresets::names (processor.build);
        return;
    }

    const auto* bypass = processor.bypassParameter;

    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (parameter == nullptr || p == bypass)
            continue;

        const auto target = VoxPresets::targetIn (preset, *parameter);

        // Parameters already at their target are left alone, so loading sends the host no gestures
        // for them.
        if (std::abs (parameter->getValue() - target) > loadedChange)
            setWithGesture (*parameter, target);
    }

    // Order and the "userPreset" property are set after the parameters; the host is then told that
    // state outside the parameters changed.
    processor.setOrder (VoxPresets::orderIn (preset));
    processor.apvts.state.setProperty ("userPreset", name, nullptr);
    processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

juce::PopupMenu PresetBar::createMenu (juce::StringArray& shownNames)
{
    // The menu always lists the folder afresh. shownNames is the copy its item ids refer to, so a
    // pending choice still names the right file if userNames changes first.
    userNames = VoxPresets::names (processor.build);
    shownNames = userNames;

    const auto& presets = processor.presets;
    const auto f = presets.size();
    // With a user preset loaded, -1 leaves every factory item unticked.
    const auto current = VoxPresets::loaded (processor).isEmpty() ? presets.getCurrent() : -1;

    int runs = 0;

    // Counts the changes of category from one preset to the next, starting from an empty category.
    // For example, categories "", "A", "A", "B" give 2 runs: one header line each in the flat
    // menu.
    for (int i = 0; i < f; ++i)
        if (presets[i].category != (i == 0 ? juce::String() : presets[i - 1].category))
            ++runs;

    juce::PopupMenu menu;
    // Item ids: 1 is Default, i + 2 is factory preset i, and firstUserItem + i is user preset i;
    // menuChosen maps result - 1 back to a list index.
    menu.addItem (1, "Default", true, current == 0);

    // Default, the headers and the presets together would pass 30 lines, so each run of one
    // category becomes a submenu. A category that appears in two separate runs gets two submenus.
    if (f + runs + 1 > flatMenuLines)
    {
        menu.addSeparator();

        for (int i = 0; i < f;)
        {
            const auto& category = presets[i].category;
            juce::PopupMenu group;
            auto& target = category.isEmpty() ? menu : group;

            // The inner loop consumes one run, leaving i at the first preset of the next category.
            for (; i < f && presets[i].category == category; ++i)
                target.addItem (i + 2, presets[i].name, true, i + 1 == current);

            // Like "Default", a preset without a category stands in the menu itself.
            if (category.isEmpty())
                menu.addSeparator();
            else
                menu.addSubMenu (category, group, true);
        }
    }
    else
    {
        for (int i = 0; i < f; ++i)
        {
            if (presets[i].category != (i == 0 ? juce::String() : presets[i - 1].category))
                menu.addSectionHeader (presets[i].category);

            menu.addItem (i + 2, presets[i].name, true, i + 1 == current);
        }
    }

    const auto loadedName = VoxPresets::loaded (processor);

    // The "My Presets" section appears only when there are user files.
    if (! shownNames.isEmpty())
    {
        menu.addSectionHeader ("My Presets");

        for (int i = 0; i < shownNames.size(); ++i)
            menu.addItem (firstUserItem + i, shownNames[i], true, shownNames[i] == loadedName);
    }

    menu.addSeparator();
    menu.addItem (saveAsItem, "Save As...");
    // Rename and Delete apply only to a loaded user preset.
    menu.addItem (renameItem, "Rename...", loadedName.isNotEmpty());
    menu.addItem (deleteItem, "Delete", loadedName.isNotEmpty());
    menu.addSeparator();
    menu.addItem (showFolderItem, showFolderText);
    return menu;
}

void PresetBar::menuChosen (int result, const juce::StringArray& shownNames)
{
    const auto loadedName = VoxPresets::loaded (processor);

    // 0 is the result for a menu dismissed without a choice.
    if (result == 0)
        return;

    if (result == saveAsItem)
        askToSave (suggestedName());
    else if (result == renameItem)
    {
        if (loadedName.isNotEmpty())
            askToRename (loadedName);
    }
    else if (result == deleteItem)
    {
        if (loadedName.isNotEmpty())
            askToDelete (loadedName);
    }
    else if (result == showFolderItem)
    {
        const auto folder = VoxPresets::folders (processor.build).getFirst();
        // The first preset folder is created if missing, so there is always something to reveal.
        folder.createDirectory();
        platform::services().revealToUser (folder);
    }
    else if (result >= firstUserItem)
    {
        // Checked against the snapshot the menu was built from, not the current userNames.
        if (juce::isPositiveAndBelow (result - firstUserItem, shownNames.size()))
        {
            loadUserPreset (shownNames[result - firstUserItem]);
            refreshName (true);
        }
    }
    else if (result >= 1 && result <= factoryCount() + 1)
    {
        loadIndex (result - 1);
    }
}

void PresetBar::showMenu()
{
    juce::StringArray shownNames;
    auto menu = createMenu (shownNames);

    // The menu is a window of its own: it draws with the editor's look like the bar.
    menu.setLookAndFeel (&getLookAndFeel());
    // The bar may be destroyed while the menu is open; the SafePointer then drops the choice. The
    // names travel by value with the callback.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&nameButton),
                        [safe = juce::Component::SafePointer<PresetBar> (this), shownNames] (int result)
                        {
                            if (safe != nullptr)
                                safe->menuChosen (result, shownNames);
                        });
}

void PresetBar::askToSave (const juce::String& initialName)
{
    ask ("Save Preset", "Save everything as:", initialName, "Save",
         [this] (const juce::String& typed)
         {
             const auto name = VoxPresets::nameFromTyped (typed);

             // A typed name that reduces to nothing saves nothing.
             if (name.isEmpty())
                 return;

             // An existing file is replaced only after the user confirms.
             if (VoxPresets::fileFor (processor.build, name).existsAsFile())
                 confirm ("Replace Preset", quoted (name) + " already exists. Replace it?", "Replace",
                          [this, name] { saveAs (name); });
             else
                 saveAs (name);
         });
}

void PresetBar::saveAs (const juce::String& name)
{
    const auto file = VoxPresets::fileFor (processor.build, name);
    const auto document = VoxPresets::createDocument (processor.apvts.copyState());

    // On failure the loaded preset and its name stay as they were.
    if (document == nullptr || ! VoxPresets::write (*document, file))
    {
        tell ("Could Not Save", "The preset could not be written to\n" + file.getFullPathName());
        return;
    }

    // The saved file becomes the loaded preset, so the * now compares against it.
    processor.apvts.state.setProperty ("userPreset", name, nullptr);
    // The file may have changed within the clock's resolution: read it again.
    presetTime = -1;
    userNames = VoxPresets::names (processor.build);
    refreshName (true);
}

void PresetBar::askToRename (const juce::String& oldName)
{
    ask ("Rename Preset", "Rename " + quoted (oldName) + " to:", oldName, "Rename",
         [this, oldName] (const juce::String& typed)
         {
             const auto newName = VoxPresets::nameFromTyped (typed);

             // An empty name or the same name does nothing.
             if (newName.isEmpty() || newName == oldName)
                 return;

             if (VoxPresets::fileFor (processor.build, newName).existsAsFile())
             {
                 tell ("Name Already Used", "There is already a preset called " + quoted (newName) + ".");
                 return;
             }

             const auto source = VoxPresets::find (processor.build, oldName);
             const auto target = VoxPresets::fileFor (processor.build, newName);
             // The parent folder is created first, so the move has a place to land.
             target.getParentDirectory().createDirectory();

             // Nothing is moved over whatever stands at the target now, not even an empty folder.
             if (! source.existsAsFile() || target.exists() || ! source.moveFileTo (target))
             {
                 tell ("Could Not Rename", quoted (oldName) + " could not be renamed.");
                 return;
             }

             userNames = VoxPresets::names (processor.build);

             if (VoxPresets::loaded (processor) == oldName)
                 processor.apvts.state.setProperty ("userPreset", newName, nullptr);

             // As after saving, the next refresh reads the renamed file again.
             presetTime = -1;
             refreshName (true);
         });
}

void PresetBar::askToDelete (const juce::String& name)
{
    confirm ("Delete Preset", "Delete " + quoted (name) + "? This cannot be undone.", "Delete",
             [this, name]
             {
                 // Only the file listed under the name; one already gone is reported, never
                 // replaced by another preset whose name reads alike.
                 const auto file = VoxPresets::find (processor.build, name);

                 if (! file.existsAsFile() || ! platform::services().moveToTrash (file))
                 {
                     tell ("Could Not Delete", quoted (name) + " could not be deleted.");
                     // The failure case also refreshes the bar, so a file that has gone from disk
                     // shows at once.
                     refreshName (true);
                     return;
                 }

                 userNames = VoxPresets::names (processor.build);

                 if (VoxPresets::loaded (processor) == name)
                     processor.apvts.state.setProperty ("userPreset", juce::String(), nullptr);

                 presetTime = -1;
                 refreshName (true);
             });
}

void PresetBar::ask (const juce::String& title, const juce::String& message, const juce::String& initialText,
                     const juce::String& okText, std::function<void (const juce::String&)> onOk)
{
    const juce::Component::SafePointer<PresetBar> safe (this);

    if (dialogs != nullptr)
    {
        // The dialogs object takes over. Its callback also checks that the bar still exists before
        // running onOk.
        dialogs->ask (title, message, initialText, okText,
                      [safe, onOk] (const juce::String& text)
                      {
                          if (safe != nullptr)
                              onOk (text);
                      });
        return;
    }

    // Any open dialog is dropped first. The serial then moves on, so the old dialog's callback, if
    // it still fires, sees a mismatch and does nothing.
    dialog.reset();
    dialog = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::NoIcon, this);
    dialog->addTextEditor ("name", initialText, {});
    dialog->addButton (okText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    const auto serial = ++dialogSerial;

    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safe, serial, onOk] (int result)
                                 {
                                     // A dialog replaced by a newer one, or the bar gone: nothing to do.
                                     if (safe == nullptr || safe->dialogSerial != serial || safe->dialog == nullptr)
                                         return;

                                     // The text is read before reset, which destroys the window
                                     // that holds it.
                                     const auto text = safe->dialog->getTextEditorContents ("name");
                                     safe->dialog.reset();

                                     // Result 1 is the OK button; Cancel and Escape give 0.
                                     if (result == 1)
                                         onOk (text);
                                 }),
                             false);

    // JUCE gives the keyboard to the dialog's first button: the name field takes it instead, its
    // text selected, so that what the user types replaces the offered name.
    if (auto* editor = dialog->getTextEditor ("name"))
    {
        editor->grabKeyboardFocus();
        editor->selectAll();
    }
}

void PresetBar::confirm (const juce::String& title, const juce::String& message, const juce::String& yesText,
                         std::function<void()> onYes)
{
    const juce::Component::SafePointer<PresetBar> safe (this);
    auto answered = [safe, onYes] (int result)
    {
        // Result 1 is the first button, the one labelled yesText; Cancel gives 0.
        if (result == 1 && safe != nullptr)
            onYes();
    };

    if (dialogs != nullptr)
    {
        // The dialogs object is handed only the yes action; a refusal never calls back.
        dialogs->confirm (title, message, yesText, [answered] { answered (1); });
        return;
    }

    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton (yesText)
                                      .withButton ("Cancel")
                                      .withAssociatedComponent (this),
                                  answered);
}

void PresetBar::tell (const juce::String& title, const juce::String& message)
{
    if (dialogs != nullptr)
    {
        dialogs->tell (title, message);
        return;
    }

    // Nothing follows the OK button, so there is no callback.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton ("OK")
                                      .withAssociatedComponent (this),
                                  static_cast<juce::ModalComponentManager::Callback*> (nullptr));
}

void PresetBar::NameButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto white = juce::Colours::white.withAlpha ((juce::uint8) 10);

    g.setColour (white);
    // A faint plate inset 3 pixels per side; hovering adds a second, full-width layer over it.
    g.fillRoundedRectangle ({ 3.0f, 0.0f, std::max (w - 6.0f, 0.0f), h }, 1.6f);

    if (highlighted)
        g.fillRoundedRectangle ({ 0.0f, 0.0f, w, h }, 2.8f);

    g.setColour (highlighted ? qvl::style::colours::text : qvl::style::colours::text.withAlpha ((juce::uint8) 230));
    g.setFont (qvl::style::fonts::printed (11.4f, 1).withExtraKerningFactor (0.1f));
    // 26 pixels on each side are kept clear of text: the left band holds the chevron, and the
    // right balances it so the name stays centred.
    g.drawText (text, juce::Rectangle<float> (26.0f, 0.0f, std::max (w - 52.0f, 0.0f), h), juce::Justification::centred, true);

    g.setColour (qvl::style::colours::muted.withAlpha ((juce::uint8) (highlighted ? 255 : 204)));
    // A downward chevron, 7 pixels wide, just left of the name.
    g.strokePath (chevron ({ 11.5f, h / 2 - 1.5f }, { 15.0f, h / 2 + 2.0f }, { 18.5f, h / 2 - 1.5f }), chevronStroke);
}

void PresetBar::ArrowButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    paintSmallButtonBackground (g, *this, highlighted, down);

    const auto cx = (float) getWidth() / 2;
    const auto cy = (float) getHeight() / 2;
    // The sign of d flips the chevron, pointing right for next and left for previous.
    const auto d = pointsRight ? 2.0f : -2.0f;

    g.setColour (highlighted ? qvl::style::colours::text : qvl::style::colours::muted);
    g.strokePath (chevron ({ cx - d, cy - 4.0f }, { cx + d, cy }, { cx - d, cy + 4.0f }), chevronStroke);
}

void PresetBar::SaveButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    paintSmallButtonBackground (g, *this, highlighted, down);

    // The icon is a 13 x 13 square centred in the button: an outline with a filled tab across its
    // top and a small box at its bottom.
    const auto ox = (float) (getWidth() - 13) / 2;
    const auto oy = (float) (getHeight() - 13) / 2;

    g.setColour (highlighted ? qvl::style::colours::text : qvl::style::colours::muted);
    g.drawRoundedRectangle ({ ox + 0.5f, oy + 0.5f, 12.0f, 12.0f }, 0.8f, 1.2f);
    g.fillRect (juce::Rectangle<float> (ox + 3.0f, oy, 7.0f, 4.0f));
    g.drawRect (juce::Rectangle<float> (ox + 2.5f, oy + 8.0f, 8.0f, 5.0f), 1.0f);
}
