#include "kit/Zoom.h"

namespace pelk::zoom
{
double clamp (double zoom)
{
    return juce::jlimit (minimum, maximum, zoom);
}

juce::String label (double zoom)
{
    return juce::String (juce::roundToInt (zoom * 100.0)) + "%";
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

        items.addItem (id, text, true, std::abs (percent - id) < 0.5);
    }

    return items;
}

void showMenu (juce::Component& button, double zoom, juce::Component& owner, std::function<void (double)> choose)
{
    juce::Component::SafePointer<juce::Component> safe (&owner);

    menu (zoom).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&button),
                               [safe, choose = std::move (choose)] (int id)
                               {
                                   if (safe != nullptr && id > 0 && choose)
                                       choose (id / 100.0);
                               });
}
} // namespace pelk::zoom
