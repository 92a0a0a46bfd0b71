#pragma once

#include "kit/CachedDrawing.h"
#include "kit/PelkLookAndFeel.h"
#include "kit/ShadowCache.h"

#include <array>
#include <map>

namespace qvl
{
// The one look-and-feel of every editor. Widgets steer it through component properties:
// "voiceStyle" picks the button look (empty: circular warm-white button, "screen": lit screen,
// anything else: a segment of a choice row), "pelkArcColour" gives the accent, and the knob's
// slider carries "pelkBipolar" and "pelkGlow".
class LookAndFeel : public pelk::LookAndFeel
{
public:
    LookAndFeel();
    ~LookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    // Keeps the process-wide shadow masks alive while any editor is open.
    juce::SharedResourcePointer<ShadowCache> shadowCache;

    // The knobs' bodies (shadow, face, rim, outline and inner ring) by the area they are drawn in
    // and hover: a knob whose glow or value moves draws its pointer, arcs and ticks over a copy.
    std::map<std::array<int, 5>, CachedDrawing> knobBodies;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};
} // namespace qvl
