/*
 * Gives the user's application data folder, adding Application Support beneath it only for that
 * choice on macOS.
 */
#include "platform/UserFolders.h"

namespace platform
{
juce::File userFolder (UserFolder which)
{
    const auto data = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

#if JUCE_MAC
    if (which == UserFolder::applicationSupport)
        return data.getChildFile ("Application Support");
#else
    juce::ignoreUnused (which);
#endif

    return data;
}
} // namespace platform
