#include "GuiHarness.h"

#include <juce_events/juce_events.h>

#include "support/DesktopAtoms.h"

namespace
{
// Settings and preset files are written under HOME: no test may see another's, nor the user's.
class HomePerTest : public ::testing::EmptyTestEventListener
{
    void OnTestStart (const ::testing::TestInfo&) override { home = std::make_unique<uitest::TemporaryHome>(); }
    void OnTestEnd (const ::testing::TestInfo&) override { home.reset(); }

    std::unique_ptr<uitest::TemporaryHome> home;
};
} // namespace

// The user-interface tests run on the message thread, under an X server (xvfb-run) for the
// window-level ones.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append (new HomePerTest);
    DesktopAtoms atoms;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
