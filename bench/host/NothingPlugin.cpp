#include "../NothingProcessor.h"

// The floor of the host comparison: a plug-in that leaves every sample as it is, so that what it
// costs is only the host's and the plug-in wrapper's share of a call.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new NothingProcessor();
}
