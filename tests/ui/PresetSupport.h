#pragma once

#include "components/PresetBar.h"
#include "components/VoxPresets.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>

#include <functional>
#include <string>
#include <vector>

// What the preset tests share: preset files written by hand, a menu turned into lines, and
// dialogs that record what the bar asked and answer as the test says.
namespace presettest
{
inline juce::File folder (const BuildConstants& build, int index = 0)
{
    return VoxPresets::folders (build)[index];
}

// Writes text as the preset file name in the folder, making the folder.
inline juce::File writeText (const juce::File& presetFolder, const juce::String& name, const juce::String& text)
{
    presetFolder.createDirectory();
    auto file = presetFolder.getChildFile (name + VoxPresets::extension);
    file.replaceWithText (text);
    return file;
}

// A preset document of parameter values (plain units) and an optional stage order.
inline juce::String presetText (const std::vector<std::pair<juce::String, float>>& values, const juce::String& order = {})
{
    juce::XmlElement root ("PARAMETERS");

    if (order.isNotEmpty())
        root.setAttribute ("stageOrder", order);

    for (const auto& [id, value] : values)
    {
        auto* param = root.createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    }

    return root.toString();
}

// One line per menu entry, submenu items indented under their submenu:
// "1 Default [ticked]", "---", "# header", "> Podcast" and "10001 Rename... [disabled]".
inline std::vector<std::string> menuLines (const juce::PopupMenu& menu, const std::string& indent = {})
{
    std::vector<std::string> lines;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
            lines.push_back (indent + "---");
        else if (item.isSectionHeader)
            lines.push_back (indent + "# " + item.text.toStdString());
        else if (item.subMenu != nullptr)
        {
            lines.push_back (indent + "> " + item.text.toStdString() + (item.isEnabled ? "" : " [disabled]"));
            const auto inner = menuLines (*item.subMenu, indent + "  ");
            lines.insert (lines.end(), inner.begin(), inner.end());
        }
        else
        {
            lines.push_back (indent + std::to_string (item.itemID) + " " + item.text.toStdString()
                             + (item.isTicked ? " [ticked]" : "") + (item.isEnabled ? "" : " [disabled]"));
        }
    }

    return lines;
}

// The item ids of every entry that has one, submenus included.
inline std::vector<int> menuIds (const juce::PopupMenu& menu)
{
    std::vector<int> ids;

    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID != 0)
            ids.push_back (it.getItem().itemID);

    return ids;
}

class AnsweringDialogs : public PresetDialogs
{
public:
    struct Shown
    {
        std::string kind, title, message, initialText, button;
    };

    void ask (const juce::String& title, const juce::String& message, const juce::String& initialText,
              const juce::String& okText, std::function<void (const juce::String&)> onOk) override
    {
        shown.push_back ({ "ask", title.toStdString(), message.toStdString(), initialText.toStdString(), okText.toStdString() });
        pendingAsk = std::move (onOk);
    }

    void confirm (const juce::String& title, const juce::String& message, const juce::String& yesText,
                  std::function<void()> onYes) override
    {
        shown.push_back ({ "confirm", title.toStdString(), message.toStdString(), {}, yesText.toStdString() });
        pendingConfirm = std::move (onYes);
    }

    void tell (const juce::String& title, const juce::String& message) override
    {
        shown.push_back ({ "tell", title.toStdString(), message.toStdString(), {}, "OK" });
    }

    // Answers the open name dialog with OK and the text.
    void type (const juce::String& text)
    {
        ASSERT_TRUE (pendingAsk != nullptr) << "no name dialog open";
        auto answer = std::move (pendingAsk);
        pendingAsk = nullptr;
        answer (text);
    }

    // Answers the open question with its yes button.
    void yes()
    {
        ASSERT_TRUE (pendingConfirm != nullptr) << "no question open";
        auto answer = std::move (pendingConfirm);
        pendingConfirm = nullptr;
        answer();
    }

    const Shown& last() const
    {
        static const Shown none;
        return shown.empty() ? none : shown.back();
    }

    std::vector<Shown> shown;
    std::function<void (const juce::String&)> pendingAsk;
    std::function<void()> pendingConfirm;
};

// The bar's children by their component names.
inline juce::Button& button (PresetBar& bar, const juce::String& name)
{
    for (auto* child : bar.getChildren())
        if (child->getName() == name)
            if (auto* b = dynamic_cast<juce::Button*> (child))
                return *b;

    throw std::runtime_error ("no button " + name.toStdString());
}

inline juce::String shownName (PresetBar& bar)
{
    return dynamic_cast<PresetBar::NameButton&> (button (bar, "Presets")).text;
}
} // namespace presettest
