#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
enum class UserFolder
{
    applicationSupport,    // where the programs keep their settings and presets
    library                // the folder an older release kept presets in directly
};

// Every settings and preset path starts here. On macOS these are ~/Library/Application Support
// and ~/Library; elsewhere both are the user's application data folder (~/.config on Linux), so
// two folders built from them may be one and the same.
juce::File userFolder (UserFolder which);
} // namespace platform
