#pragma once

#include <X11/Xlib.h>

// JUCE's own connection to the X server, or nullptr before JUCE has opened one. Only read from
// memory: no request goes to the server, so an X error handler may call it.
Display* juceDisplay();
