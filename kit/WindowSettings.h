#pragma once

#include "kit/SettingsFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Zoom factors, on/off flags and window rectangles per program, in "Window.settings" in the
// folder "pelkaudio" among the user's application settings. Every program of the family shares
// the file, each under its own keys; each save changes only its own key and writes at once.
// Message thread only.
namespace pelk::settings
{
// The shared file, for callers that store a value of their own.
SettingsFile& file();

// The value under "zoom." + name, or the fallback when it is missing or not a finite number.
// The editors clamp it.
double zoomFor (const juce::String& name, double fallback);

// Stores the zoom rounded to hundredths, unless that is what is stored already.
void saveZoom (const juce::String& name, double zoom);

// The flag under name + "." + scope, or the fallback when it is missing or not a number.
bool flagFor (const juce::String& scope, const juce::String& name, bool fallback);

// Stores the flag, unless that is what is stored already.
void saveFlag (const juce::String& scope, const juce::String& name, bool value);

// The rectangle under name + ".bounds." + scope, as its four numbers parse (x, y, width and
// height; 0 for each one missing), without any check: the callers clamp it. Empty when absent.
juce::Rectangle<int> boundsFor (const juce::String& scope, const juce::String& name);

// Stores the rectangle as four numbers separated by single spaces, unless it is stored already;
// a rectangle without width or height removes the key.
void saveBounds (const juce::String& scope, const juce::String& name, juce::Rectangle<int> bounds);
} // namespace pelk::settings
