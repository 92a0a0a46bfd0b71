#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The zoom rules every editor shares: the range, the button's label and the zoom menu. The stored
// zoom is read and written through pelk::settings (zoomFor, saveZoom), the same for every editor.
namespace pelk::zoom
{
constexpr double minimum = 0.5;
constexpr double maximum = 2.0;

// Half to double size.
double clamp (double zoom);

// The zoom button's text: the nearest whole percentage, as "90%".
juce::String label (double zoom);

// Puts the zoom on the button once the editor has set getZoom; the button repaints only when its
// text changes.
void updateLabel (juce::Button& button, const std::function<double()>& getZoom);

// Items 50 to 200 (ids are the percentages; 100 says "(default)"), the one within half a percent
// of the zoom ticked.
juce::PopupMenu menu (double zoom);

// The zoom button's action in every editor: nothing until the editor has set both callbacks of
// the owner (its content); otherwise the menu under the button, whose choice goes to setZoom
// while the owner still exists. Dismissing it changes nothing.
void showMenu (juce::Component& button, juce::Component& owner, const std::function<double()>& getZoom,
               const std::function<void (double)>& setZoom);
} // namespace pelk::zoom
