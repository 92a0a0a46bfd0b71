#include "kit/HostWindows.h"

#include "platform/Services.h"

namespace pelk::hostwindows
{
juce::Component* desktopWindowOf (juce::Component& c)
{
    // Walks up from c to the first component that is on the desktop and has a valid peer.
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        if (p->isOnDesktop())
            if (auto* peer = p->getPeer(); peer != nullptr && juce::ComponentPeer::isValidPeer (peer))
                return p;

    return nullptr;
}

bool isCovered (juce::Component& c)
{
    auto* window = desktopWindowOf (c);
    // A component on no desktop counts as not covered.
    return window != nullptr && platform::services().isCovered (*window);
}

void makePopUp (juce::Component& c)
{
    // Without a desktop window nothing happens.
    if (auto* window = desktopWindowOf (c))
        platform::services().makePopUp (*window);
}

void floatAboveHost (juce::Component& c, bool above)
{
    if (auto* window = desktopWindowOf (c))
        platform::services().floatAboveHost (*window, above);
}

namespace
{
constexpr int timerIntervalMs = 50;
constexpr juce::uint32 nudgeIntervalMs = 500;
} // namespace

KeepClickable::KeepClickable (juce::Component& t, Clock c) : target (t), clock (std::move (c))
{
    startTimer (timerIntervalMs);
}

KeepClickable::~KeepClickable()
{
    stopTimer();
}

void KeepClickable::timerCallback()
{
    tick();
}

void KeepClickable::tick()
{
    const auto now = clock();

    // The time test comes first, so the platform is asked about covering at most once per 500 ms.
    // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps.
    if (now - lastNudge < nudgeIntervalMs || ! isCovered (target))
        return;

    lastNudge = now;
    const auto bounds = target.getBounds();
    // The size is changed by growing the height one pixel. The position stays as it is.
    target.setBounds (bounds.withHeight (bounds.getHeight() + 1));

    // The size goes back on the next turn of the message loop, where the target is by then.
    juce::MessageManager::callAsync ([weak = juce::Component::SafePointer<juce::Component> (&target), bounds]
                                     {
                                         // The SafePointer is null if the target was deleted
                                         // before this runs, and then nothing is restored.
                                         if (auto* t = weak.getComponent())
                                             t->setSize (bounds.getWidth(), bounds.getHeight());
                                     });
}
} // namespace pelk::hostwindows
