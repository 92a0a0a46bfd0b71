/*
 * Zoom helpers shared by the editors. clamp keeps a zoom between minimum and maximum, and label
 * and menu show it as percentages. updateLabel and showMenu connect these to a zoom button through
 * callbacks that the editor supplies.
 */
#include "kit/Zoom.h"

namespace pelk::zoom
{
double clamp (double zoom)
{
    return juce::jlimit (minimum, maximum, zoom);
}

juce::String label (double zoom)
{
    // 0.9 gives "90%".
    return juce::String (juce::roundToInt (zoom * 100.0)) + "%";
}

void updateLabel (juce::Button& button, const std::function<double()>& getZoom)
{
    if (! getZoom)
        return;

    const auto text = label (getZoom());

    if (text != button.getButtonText())
        button.setButtonText (text);
}

juce::PopupMenu menu (double zoom)
{
    juce::PopupMenu items;
    const auto percent = zoom * 100.0;

    for (const auto id : { 50, 75, 90, 100, 125, 150, 200 })
    {
        auto text = juce::String (id) + "%";

        if (id == 100)
            text << "   (default)";

        // A zoom of 1.253 is 125.3 %, within half a percent of 125, so that item is ticked.
        items.addItem (id, text, true, std::abs (percent - id) < 0.5);
    }

    return items;
}

void showMenu (juce::Component& button, juce::Component& owner, const std::function<double()>& getZoom,
               const std::function<void (double)>& setZoom)
{
    if (! getZoom || ! setZoom)
        return;

    // The callbacks are the owner's members: they are reached only while the owner exists.
    juce::Component::SafePointer<juce::Component> safe (&owner);

    menu (getZoom()).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&button),
                                    [safe, &setZoom] (int id)
                                    {
                                        // An id of 0 means the menu was dismissed. The SafePointer
                                        // check keeps the owner's destroyed setZoom from being
                                        // called, because it is captured by reference.
                                        if (safe != nullptr && id > 0 && setZoom)
                                            setZoom (id / 100.0);
                                    });
}
} // namespace pelk::zoom
