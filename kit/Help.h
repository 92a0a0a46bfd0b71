#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace pelk
{
// The component properties that carry a control's help; a component that has the name property
// (even an empty one) counts as having help.
namespace help
{
inline const juce::Identifier nameProperty { "pelkHelpName" };
inline const juce::Identifier descriptionProperty { "pelkHelpDescription" };
} // namespace help

// Gives a control the title and text that the help strip shows while the mouse is over it,
// replacing any it had. Every deliverable sets them, also those that show no strip.
void setHelp (juce::Component& component, const juce::String& name, const juce::String& description);
} // namespace pelk
