#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// JUCE objects expect a message manager; the tests run on the thread that owns it. They open no
// window and reach no X server, so no server's state can reach them: DISPLAY names none. (JUCE
// takes a missing one for ":0.0", which may well be the server of another test program.)
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::setenv ("DISPLAY", "none", 1);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
