/*
 * Shows a lent component as a desktop pop-up window. The content is moved into a holder that a
 * transform scales and offsets by the shadow margin, and the window sizes itself to the scaled
 * content plus that margin on every side. open picks the display that overlaps the owner most,
 * chooses above or below, may lower the scale, places the window and then starts a 33 ms timer. On
 * each tick a new mouse press outside both the pop-up's frame and the owner asks for a close
 * through onClose on a later message-loop turn.
 */
#include "editor/SlimPopup.h"

#include "kit/HostWindows.h"
#include "platform/Services.h"

namespace
{
constexpr int screenMargin = 40; // room kept free between the pop-up and the screen's edge
constexpr float smallestScale = 0.3f;
constexpr int timerMs = 33;

const juce::Colour shadowColour { 0x99000000 };
} // namespace

namespace Slim
{
Popup::Popup (juce::Component& c, const juce::String& title, float contentScale, juce::LookAndFeel& look)
    : content (&c), scale (contentScale)
{
    setName (title + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + "Tarvik");
    setLookAndFeel (&look);
    setOpaque (false);
    addAndMakeVisible (holder);
    holder.addAndMakeVisible (c);
    c.setTopLeftPosition (0, 0);
    applyScale();
}

Popup::~Popup()
{
    stopTimer();

    // The content is detached only if it still sits in the holder; content that has already been
    // moved elsewhere is left alone.
    if (content != nullptr && content->getParentComponent() == &holder)
        holder.removeChildComponent (content);

    // The look and feel is cleared so the component keeps no pointer to it after deletion.
    setLookAndFeel (nullptr);
}

void Popup::applyScale()
{
    // The scale is applied first and the translation second, so the shift is in window pixels: at
    // scale 0.5 the content still starts 6 px in.
    holder.setTransform (juce::AffineTransform::scale (scale).translated ((float) shadowRoom, (float) shadowRoom));
    refit();
}

void Popup::refit()
{
    // The holder keeps the content's unscaled size, and the transform does the scaling.
    holder.setSize (content->getWidth(), content->getHeight());

    // Example: 400 x 300 content at scale 0.75 gives a 312 x 237 window (300 + 12 by 225 + 12).
    const auto width = juce::roundToInt ((float) content->getWidth() * scale) + 2 * shadowRoom;
    const auto height = juce::roundToInt ((float) content->getHeight() * scale) + 2 * shadowRoom;
    // Once the window is on the desktop its bottom edge stays fixed, so a pop-up above the owner
    // grows upward; before that its top stays.
    const auto y = isOnDesktop() ? getY() + getHeight() - height : getY();
    setBounds (getX(), y, width, height);
}

juce::Rectangle<int> Popup::screenFor (juce::Rectangle<int> ownerArea, const juce::Array<juce::Displays::Display>& displays)
{
    const juce::Displays::Display* best = nullptr;
    // Starting at -1 lets a display with zero overlap still be picked, and >= lets the later of
    // equal overlaps win.
    auto bestOverlap = -1;

    for (const auto& display : displays)
    {
        const auto overlap = display.totalArea.getIntersection (ownerArea);
        const auto size = overlap.getWidth() * overlap.getHeight();

        if (size >= bestOverlap)
        {
            bestOverlap = size;
            best = &display;
        }
    }

    return best != nullptr ? best->userArea : ownerArea;
}

Popup::Side Popup::chooseSide (juce::Rectangle<int> ownerArea, juce::Rectangle<int> screen, int height, float currentScale)
{
    const auto roomAbove = ownerArea.getY() - screen.getY() - screenMargin;

    // Above is taken whenever the pop-up fits there at its current height, whatever the room
    // below.
    if (height <= roomAbove)
        return { true, currentScale };

    const auto roomBelow = screen.getBottom() - ownerArea.getBottom() - screenMargin;
    // Otherwise the side with more room wins, with above winning a tie.
    Side side { roomBelow <= roomAbove, currentScale };

    // The scale shrinks only when the pop-up does not fit below either and some room exists, in
    // proportion and never under 0.3. Example: 500 px tall at scale 1 with 300 px above and 200
    // below gives 300 / 500 = 0.6.
    if (const auto room = juce::jmax (roomAbove, roomBelow); height > roomBelow && room > 0)
        side.scale = juce::jmax ((float) room * currentScale / (float) height, smallestScale);

    return side;
}

juce::Rectangle<int> Popup::placeOnScreen (juce::Rectangle<int> anchor, juce::Rectangle<int> ownerArea,
                                           juce::Rectangle<int> screen, int width, int height, bool above, int frameTop)
{
    auto x = anchor.getX() + anchor.getWidth() / 2 - width / 2;
    // Above puts the bottom one shadow margin over the owner; below puts the top under the owner,
    // past the frame's top inset and the margin.
    auto y = above ? ownerArea.getY() - shadowRoom - height : ownerArea.getBottom() + frameTop + shadowRoom;

    // x is clamped to the right edge first and then to the left, so a pop-up wider than the screen
    // lines up with the screen's left edge.
    x = x < screen.getX() ? screen.getX() : juce::jmin (x, juce::jmax (screen.getX(), screen.getRight() - width));
    // Only the top is held on the screen; the bottom may run past it.
    y = juce::jmax (y, screen.getY() + frameTop);
    return { x, y, width, height };
}

juce::BorderSize<int> Popup::frameSize() const
{
    // Without a peer, or when the peer reports no frame, the border is empty.
    if (auto* peer = getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            return *frame;

    return {};
}

void Popup::open (juce::Rectangle<int> anchor, juce::Component& ownerComponent)
{
    owner = &ownerComponent;
    const auto ownerArea = ownerComponent.getScreenBounds();
    const auto screen = screenFor (ownerArea, juce::Desktop::getInstance().getDisplays().displays);

    const auto side = chooseSide (ownerArea, screen, getHeight(), scale);

    if (side.scale != scale)
    {
        scale = side.scale;
        applyScale();
    }

    // This first position is the owner's top, centred on the anchor; the exact bounds wait until
    // after addToDesktop because frameSize needs the peer.
    setBounds (anchor.getX() + anchor.getWidth() / 2 - getWidth() / 2, ownerArea.getY(), getWidth(), getHeight());

    addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIgnoresKeyPresses);
    pelk::hostwindows::makePopUp (*this);

    setBounds (placeOnScreen (anchor, ownerArea, screen, getWidth(), getHeight(), side.above, frameSize().getTop()));
    setAlwaysOnTop (true);
    setVisible (true);
    startTimer (timerMs);
}

void Popup::paint (juce::Graphics& g)
{
    juce::Path card;
    // The card is the window inset by the shadow room, with its corner radius scaled with the
    // content; only its shadow is painted here.
    card.addRoundedRectangle ((float) shadowRoom, (float) shadowRoom, (float) juce::jmax (getWidth() - 2 * shadowRoom, 0),
                              (float) juce::jmax (getHeight() - 2 * shadowRoom, 0), 4.0f * scale);
    juce::DropShadow (shadowColour, shadowRoom, { 0, 1 }).drawForPath (g, card);
}

void Popup::timerCallback()
{
    checkPresses();
}

void Popup::checkPresses()
{
    const auto buttons = platform::services().mouseButtonsDown();
    // Either button counts, and only the change from no button down to a button down counts, so
    // holding a button never asks twice.
    const auto down = buttons.left || buttons.right;

    if (down && ! wasDown)
    {
        const auto mouse = platform::services().mousePosition();
        // A press on a showing owner is spared so its controls can be worked; an owner that is
        // gone or hidden spares nothing.
        const auto inOwner = owner != nullptr && owner->isShowing() && owner->getScreenBounds().contains (mouse);

        auto popupArea = getScreenBounds();

        // The native frame counts as inside the pop-up, so a press on its title bar keeps it open.
        if (isOnDesktop())
            popupArea = frameSize().addedTo (popupArea);

        if (! inOwner && ! popupArea.contains (mouse))
            closeSoon();
    }

    wasDown = down;
}

void Popup::userTriedToCloseWindow()
{
    closeSoon();
}

void Popup::closeSoon()
{
    // The SafePointer becomes null if the pop-up is deleted before the call runs.
    juce::MessageManager::callAsync ([popup = juce::Component::SafePointer<Popup> (this)]
                                     {
                                         // Called through a copy: the owner deletes the pop-up,
                                         // onClose included, while it answers.
                                         if (popup != nullptr)
                                             if (const auto close = popup->onClose)
                                                 close();
                                     });
}
} // namespace Slim
