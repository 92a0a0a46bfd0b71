#include "GuiHarness.h"

#include <juce_events/juce_events.h>

#include "support/OwnXServer.h"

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

// The user-interface tests run on the message thread, on an X server of the program's own.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append (new HomePerTest);

    std::optional<OwnXServer> server;

    if (! startOwnXServer (server))
        return 1;

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
