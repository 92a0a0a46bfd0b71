// JUCE declares its X11 window system only to files that ask for the X headers before its own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "JuceDisplay.h"

Display* juceDisplay()
{
    if (auto* system = juce::XWindowSystem::getInstanceWithoutCreating())
        return system->getDisplay();

    return nullptr;
}
