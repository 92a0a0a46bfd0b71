/*
 * Stores a control's help title and text as component properties under the help identifiers.
 */
#include "kit/Help.h"

namespace pelk
{
void setHelp (juce::Component& component, const juce::String& name, const juce::String& description)
{
    auto& properties = component.getProperties();
    properties.set (help::nameProperty, name);
    properties.set (help::descriptionProperty, description);
}
} // namespace pelk
