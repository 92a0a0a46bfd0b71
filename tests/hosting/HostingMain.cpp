#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "support/DesktopAtoms.h"

// The hosting tests run on the message thread of JUCE's host, under an X server (xvfb-run) for the
// editors, whose windows need the window manager's atoms in the host and in each plug-in.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    DesktopAtoms atoms;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
