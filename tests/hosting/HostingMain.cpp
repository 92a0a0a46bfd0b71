#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "support/OwnXServer.h"

// The hosting tests run on the message thread of JUCE's host, on an X server of the program's own
// for the editors.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    std::optional<OwnXServer> server;

    if (! startOwnXServer (server))
        return 1;

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
