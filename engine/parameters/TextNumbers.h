#pragma once

#include <juce_core/juce_core.h>

// The leading integer of outside text, read the way C's atoi reads it in the "C" locale (leading
// blanks, an optional sign, digits; 0 when no digit starts the text, trailing text ignored), but
// saturating at the int limits instead of overflowing, so that every input has a defined result.
int leadingInteger (const juce::String& text) noexcept;
