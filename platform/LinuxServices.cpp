#include "platform/Services.h"

#if ! JUCE_MAC

namespace platform
{
namespace
{
// Linux has no host service windows to be covered in, and no window server to ask for other
// programs' windows: those answers are always no.
class LinuxServices final : public Services
{
public:
    bool isCovered (juce::Component&) override { return false; }

    bool isCoveredByFrontmostApplication (juce::Component&) override { return false; }

    // X11 cannot take the title bar off a window it has mapped, so the window goes back on the
    // desktop as a new one without it: temporary (no decorations, not managed as a normal
    // window) and never taking the keyboard.
    void makePopUp (juce::Component& window) override
    {
        const auto bounds = window.getBounds();
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
        window.setBounds (bounds);
        window.setAlwaysOnTop (true);
    }

    void floatAboveHost (juce::Component& window, bool above) override { window.setAlwaysOnTop (above); }

    MouseButtons mouseButtonsDown() override
    {
        const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
        return { mods.isLeftButtonDown(), mods.isRightButtonDown() };
    }

    bool isApplicationActive() override { return juce::Process::isForegroundProcess(); }

    void revealToUser (const juce::File& file) override { file.revealToUser(); }

    // JUCE moves files only into a Trash folder that exists already; a fresh account has none.
    bool moveToTrash (const juce::File& file) override
    {
        if (! file.exists())
            return true;

        if (! juce::File ("~/.Trash").isDirectory())
        {
            const juce::File trash ("~/.local/share/Trash");
            trash.getChildFile ("files").createDirectory();
            trash.getChildFile ("info").createDirectory();
        }

        return file.moveToTrash();
    }
};
} // namespace

std::unique_ptr<Services> createNativeServices()
{
    return std::make_unique<LinuxServices>();
}
} // namespace platform

#endif
