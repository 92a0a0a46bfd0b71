#include "plugin/ParameterRouting.h"

#include "engine/processor/VoiceProcessor.h"

bool isExposedBy (const BuildConstants& buildConstants, const juce::String& parameterID)
{
    return parameterID == "bypass" || parameterID.startsWith (buildConstants.stagePrefix);
}

void VoiceProcessor::routeParameter (const BuildConstants& buildConstants,
                                     juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                     std::vector<HeldValue>& held,
                                     std::unique_ptr<juce::RangedAudioParameter> parameter)
{
    const auto id = parameter->getParameterID();

    if (isExposedBy (buildConstants, id))
    {
        layout.add (std::move (parameter));
        return;
    }

    // Holding every other stage's switch at 0 is what keeps those stages out of a plug-in.
    const auto value = id.endsWith ("On") ? 0.0f
                                          : parameter->convertFrom0to1 (parameter->getDefaultValue());
    held.push_back ({ id, value });
}
