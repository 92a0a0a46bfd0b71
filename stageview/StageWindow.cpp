#include "stageview/StageWindow.h"

#include "engine/processor/VoiceProcessor.h"
#include "kit/HostWindows.h"
#include "kit/Palettes.h"
#include "kit/WindowSettings.h"
#include "platform/Services.h"

namespace
{
const juce::String programName = "Tarvik";
const juce::String windowName = "stageView";

constexpr int timerMs = 250;
// Ticks between the last move or resize and the save.
constexpr int saveAfterTicks = 2;
// Saved bounds count only when this much of their top shows on a display's user area.
constexpr int titleStrip = 30;
// The default window sits this far right of the editor, or this far left of its right edge.
constexpr int besideGap = 12, overlapFromRight = 1030;
// Where no display is known.
const juce::Rectangle<int> fallbackArea { 0, 0, 1440, 900 };

juce::int64 areaOf (juce::Rectangle<int> r)
{
    return (juce::int64) r.getWidth() * (juce::int64) r.getHeight();
}

// The display that holds the largest part of the rectangle; on equal parts the later one.
const StageWindow::Display* displayHolding (juce::Rectangle<int> r, const std::vector<StageWindow::Display>& displays)
{
    const StageWindow::Display* best = nullptr;
    juce::int64 bestArea = -1;

    for (const auto& d : displays)
    {
        if (const auto area = areaOf (d.totalArea.getIntersection (r)); area >= bestArea)
        {
            best = &d;
            bestArea = area;
        }
    }

    return best;
}

const StageWindow::Display* mainDisplay (const std::vector<StageWindow::Display>& displays)
{
    for (const auto& d : displays)
        if (d.isMain)
            return &d;

    return displays.empty() ? nullptr : &displays.front();
}

// Lowest allowed value is the area's start; the highest keeps a default-sized window inside it.
int clampInto (int candidate, int start, int length, int size)
{
    const auto highest = start + juce::jmax (length, size) - size;
    return candidate < start ? start : juce::jmin (candidate, highest);
}
} // namespace

StageWindow::StageWindow (VoiceProcessor& processor, juce::Component& editor, juce::Rectangle<int> editorBounds,
                          qvl::LookAndFeel& editorLookAndFeel)
    : juce::DocumentWindow (programName + juce::String::fromUTF8 (" \xc2\xb7 Stage View"), qvl::style::colours::window,
                            juce::DocumentWindow::closeButton, false),
      content (processor),
      editorWindow (&editor)
{
    setLookAndFeel (&editorLookAndFeel);
    setUsingNativeTitleBar (true);
    setWantsKeyboardFocus (false);
    setContentNonOwned (&content, false);
    setResizable (true, false);
    setResizeLimits (minimumWidth, minimumHeight, maximumSize, maximumSize);

    setBounds (initialBounds (pelk::settings::boundsFor (programName, windowName), editorBounds, currentDisplays()));

    addToDesktop (getDesktopWindowStyleFlags(), nullptr);
    setVisible (true);

    floating = true;
    pelk::hostwindows::floatAboveHost (*this, true);

    startTimer (timerMs);
}

StageWindow::~StageWindow()
{
    stopTimer();
    saveBoundsIfShown();
    setLookAndFeel (nullptr);
    clearContentComponent();
}

std::vector<StageWindow::Display> StageWindow::currentDisplays()
{
    std::vector<Display> displays;

    for (const auto& d : juce::Desktop::getInstance().getDisplays().displays)
        displays.push_back ({ d.totalArea, d.userArea, d.isMain });

    return displays;
}

juce::Rectangle<int> StageWindow::initialBounds (juce::Rectangle<int> saved, juce::Rectangle<int> editorBounds,
                                                 const std::vector<Display>& displays)
{
    if (saved.getWidth() > 0 && saved.getHeight() > 0 && ! displays.empty())
    {
        const auto& display = *displayHolding (saved, displays);
        const auto user = display.userArea;

        // A hand-edited or corrupt size must not make a window larger than its screen.
        saved.setSize (juce::jlimit (minimumWidth, juce::jmax (minimumWidth, juce::jmin (user.getWidth(), maximumSize)), saved.getWidth()),
                       juce::jlimit (minimumHeight, juce::jmax (minimumHeight, juce::jmin (user.getHeight(), maximumSize)), saved.getHeight()));

        if (user.intersects (saved.withHeight (titleStrip)))
            return saved;
    }

    const auto hasEditor = editorBounds.getWidth() > 0 && editorBounds.getHeight() > 0;
    const auto* reference = hasEditor ? (displays.empty() ? nullptr : displayHolding (editorBounds, displays)) : mainDisplay (displays);
    const auto user = reference != nullptr ? reference->userArea : fallbackArea;

    juce::Point<int> candidate;

    if (hasEditor && editorBounds.getRight() + besideGap + defaultWidth <= user.getRight())
        candidate = { editorBounds.getRight() + besideGap, editorBounds.getY() };
    else if (hasEditor)
        candidate = { editorBounds.getRight() - overlapFromRight, editorBounds.getY() + editorBounds.getHeight() / 2 };
    else
        candidate = { user.getX() + user.getWidth() / 2 - defaultWidth / 2, user.getY() + user.getHeight() / 2 - defaultHeight / 2 };

    return { clampInto (candidate.x, user.getX(), user.getWidth(), defaultWidth),
             clampInto (candidate.y, user.getY(), user.getHeight(), defaultHeight),
             juce::jmin (user.getWidth(), defaultWidth),
             juce::jmin (user.getHeight(), defaultHeight) };
}

void StageWindow::resized()
{
    juce::DocumentWindow::resized();
    boundsSaveCountdown = saveAfterTicks;
}

void StageWindow::moved()
{
    juce::ResizableWindow::moved();
    boundsSaveCountdown = saveAfterTicks;
}

int StageWindow::getDesktopWindowStyleFlags() const
{
    return juce::DocumentWindow::getDesktopWindowStyleFlags() | juce::ComponentPeer::windowIgnoresKeyPresses;
}

void StageWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}

void StageWindow::timerCallback()
{
    tick();
}

bool StageWindow::shouldFloat()
{
    auto& services = platform::services();

    if (juce::SystemStats::isRunningInAppExtensionSandbox() || services.isApplicationActive())
        return true;

    // Inside a host's service window the editor is shown by another program, which is in front
    // while the user works with it.
    if (auto* editor = editorWindow.getComponent())
        if (auto* window = pelk::hostwindows::desktopWindowOf (*editor))
            return services.isCoveredByFrontmostApplication (*window);

    return false;
}

void StageWindow::tick()
{
    if (const auto shouldBeFloating = shouldFloat(); shouldBeFloating != floating)
    {
        floating = shouldBeFloating;
        pelk::hostwindows::floatAboveHost (*this, floating);
    }

    content.refreshCards();

    if (boundsSaveCountdown > 0 && --boundsSaveCountdown == 0)
        saveBoundsIfShown();
}

void StageWindow::saveBoundsIfShown()
{
    if (isOnDesktop() && ! isMinimised())
        pelk::settings::saveBounds (programName, windowName, getBounds());
}

void StageWindow::setOpen (std::unique_ptr<StageWindow>& window, bool open, VoiceProcessor& processor, juce::Component& opener,
                           qvl::LookAndFeel& editorLookAndFeel, std::function<void (bool)> showOpen)
{
    // The old window goes first: its graph's destructor would otherwise stop the new one's feed.
    window.reset();

    if (! open)
    {
        showOpen (false);
        return;
    }

    auto& editor = *opener.getTopLevelComponent();
    const auto editorBounds = editor.isOnDesktop() ? editor.getScreenBounds() : juce::Rectangle<int>();

    window = std::make_unique<StageWindow> (processor, editor, editorBounds, editorLookAndFeel);

    window->onClose = [&window, safeOpener = juce::Component::SafePointer<juce::Component> (&opener),
                       safeWindow = juce::Component::SafePointer<juce::Component> (window.get()), showOpen]
    {
        if (auto* w = safeWindow.getComponent())
            w->setVisible (false);

        // Never deleted from inside its own callback; and only the window that asked, should a new
        // one have been opened meanwhile.
        juce::MessageManager::callAsync ([&window, safeOpener, safeWindow, showOpen]
                                         {
                                             if (safeOpener == nullptr || safeWindow == nullptr || window.get() != safeWindow.getComponent())
                                                 return;

                                             window.reset();
                                             showOpen (false);
                                         });
    };

    showOpen (true);
}
