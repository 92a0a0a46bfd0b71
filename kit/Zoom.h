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

// Items 50 to 200 (ids are the percentages; 100 says "(default)"), the one within half a percent
// of the zoom ticked.
juce::PopupMenu menu (double zoom);

// Shows the menu under the button; a chosen item calls choose with its zoom (0.5 to 2) while the
// owner still exists. Dismissing it changes nothing.
void showMenu (juce::Component& button, double zoom, juce::Component& owner, std::function<void (double)> choose);
} // namespace pelk::zoom
