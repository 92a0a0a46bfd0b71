/*
 * Shows one VoiceContent scaled to the editor's size and remembers a zoom for each view. The
 * content keeps its natural bounds and is drawn through a scale transform whose factor is the
 * editor's width over the content's width, so the editor's size alone decides the zoom.
 * fitToContent sets the constrainer for the current view, reads that view's stored zoom, lowers it
 * until it fits the primary display and resizes the editor. resized then applies the transform and
 * stores the zoom, but only for changes the user made, which it tells apart through the fitting
 * flag and the last scale shown.
 */
#include "editor/VoiceEditor.h"

#include "engine/processor/VoiceProcessor.h"
#include "kit/WindowSettings.h"
#include "kit/Zoom.h"

#include <cmath>

namespace
{
constexpr auto settingsScope = "Tarvik";

juce::Rectangle<int> scaledBounds (juce::Rectangle<int> position, const juce::Component& content, double zoom)
{
    return position.withSize (juce::roundToInt (content.getWidth() * zoom), juce::roundToInt (content.getHeight() * zoom));
}
} // namespace

VoiceEditor::VoiceEditor (VoiceProcessor& voiceProcessor)
    : juce::AudioProcessorEditor (voiceProcessor),
      content (voiceProcessor)
{
    addAndMakeVisible (content);

    // The zoom in effect is the editor's width over the content's natural width, e.g. 744 / 1488 =
    // 0.5.
    content.getZoom = [this] { return (double) getWidth() / (double) content.getWidth(); };
    content.setZoom = [this] (double zoom)
    {
        // Keeps the top-left corner and sizes the editor to the clamped zoom; the resized() that
        // follows stores it, as fitting is false here.
        setBounds (scaledBounds (getBounds(), content, pelk::zoom::clamp (zoom)));
        keepWindowOnScreen();
    };

    // No corner of its own: the window that holds the editor resizes it within the constrainer.
    setResizable (false, false);
    // The constrainer's aspect ratio and size limits are set per view in fitToContent.
    setConstrainer (&constrainer);

    // Nothing is stored yet: the callback that stores the view is set only afterwards.
    if (pelk::settings::flagFor (settingsScope, "slimView", false))
        content.setView (VoiceContent::View::slim);

    content.onViewChanged = [this]
    {
        pelk::settings::saveFlag (settingsScope, "slimView", content.getView() == VoiceContent::View::slim);
        fitToContent();
    };

    fitToContent();
}

VoiceEditor::~VoiceEditor() = default;

juce::String VoiceEditor::zoomName (VoiceContent::View view)
{
    return view == VoiceContent::View::slim ? juce::String (settingsScope) + " Slim" : juce::String (settingsScope);
}

// Each step caps the zoom only while the content still overflows, e.g. stored 1.0, content 1488 x
// 632, user area 1366 x 768 (limits 1297.7 x 738): 1488 overflows, so zoom becomes 1.0, then 0.9;
// 1339.2 still overflows, so 0.75; 1116 x 474 fits, so 0.75 stays. If even 0.5 overflows, 0.5 is
// kept.
double VoiceEditor::fittedZoom (double stored, juce::Point<int> contentSize, std::optional<juce::Rectangle<int>> userArea)
{
    auto zoom = stored;

    if (userArea.has_value())
    {
        const auto maxWidth = 0.95 * userArea->getWidth();
        const auto maxHeight = juce::jmax (0.0, userArea->getHeight() - 30.0);

        for (const auto step : { 1.0, 0.9, 0.75, 0.5 })
            if (contentSize.x * zoom > maxWidth || contentSize.y * zoom > maxHeight)
                zoom = juce::jmin (zoom, step);
    }

    return pelk::zoom::clamp (zoom);
}

void VoiceEditor::fitToContent()
{
    // Keeps fitting true for the whole call, so the resized() calls it causes do not store the
    // fitted zoom; the old value comes back on exit.
    const juce::ScopedValueSetter<bool> sizing (fitting, true);

    const auto w = content.getWidth(), h = content.getHeight();
    // A ratio of 0 means no fixed ratio in the constrainer; e.g. the full view gives 1488 / 632 ≈
    // 2.35 and the slim view 1420 / 150 ≈ 9.47.
    constrainer.setFixedAspectRatio (h > 0 ? juce::jmax (0.0, (double) w / h) : 0.0);
    constrainer.setSizeLimits (juce::roundToInt (w * pelk::zoom::minimum), juce::roundToInt (h * pelk::zoom::minimum),
                               juce::roundToInt (w * pelk::zoom::maximum), juce::roundToInt (h * pelk::zoom::maximum));

    std::optional<juce::Rectangle<int>> userArea;

    // Without a primary display the user area stays empty and fittedZoom only clamps.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        userArea = display->userArea;

    const auto stored = pelk::settings::zoomFor (zoomName (content.getView()), 1.0);
    setBounds (scaledBounds (getBounds(), content, fittedZoom (stored, { w, h }, userArea)));
    // setBounds calls resized() only when the size changes, but after a view switch the content's
    // natural width may have changed while the editor's size has not, so the transform must be
    // rebuilt here.
    resized();
    keepWindowOnScreen();
}

void VoiceEditor::keepWindowOnScreen()
{
    auto* window = getTopLevelComponent();

    // The editor is its own top-level component when it sits in no window, and a window not on the
    // desktop has no screen position to correct.
    if (window == this || ! window->isOnDesktop())
        return;

    const auto bounds = window->getScreenBounds();

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (bounds))
    {
        const auto area = display->userArea;
        // The upper limit never goes below the area's left edge, so a window wider than the area
        // is pinned there, e.g. area 0 to 1366 and a 1420 wide window at x 100: upper limit max
        // (0, -54) = 0, so x becomes 0.
        const auto x = juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - bounds.getWidth()), bounds.getX());
        const auto y = juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - bounds.getHeight()), bounds.getY());

        // Moves the window only when it actually reaches past the area.
        if (x != bounds.getX() || y != bounds.getY())
            window->setTopLeftPosition (x, y);
    }
}

void VoiceEditor::resized()
{
    const auto scale = (double) getWidth() / (double) content.getWidth();

    content.setTransform (juce::AffineTransform::scale ((float) scale));
    // The bounds stay at the natural size, so the content always lays itself out at 1:1 and only
    // the transform scales it.
    content.setBounds (0, 0, content.getWidth(), content.getHeight());

    // A zoom the user chose (the menu, or resizing the window) is stored for the view; a fitted
    // one is not, nor is it when only the height moved (the keep-clickable nudge, or the window
    // settling its height), as the zoom did not change.
    const auto zoomChanged = scale != shownScale;
    // Updated while fitting too, so a later layout at the same scale is not mistaken for a zoom
    // the user chose.
    shownScale = scale;

    if (! fitting && zoomChanged)
        pelk::settings::saveZoom (zoomName (content.getView()), scale);
}
