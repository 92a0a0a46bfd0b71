#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace uitest
{
// A graphics context that renders as the software renderer does and counts what was drawn, and
// every coordinate that is not a finite number, so a test sees a NaN before it reaches a path.
class CheckingContext : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit CheckingContext (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        ++draws;
        juce::LowLevelGraphicsSoftwareRenderer::fillRect (r, replace);
    }

    void fillRect (const juce::Rectangle<float>& r) override
    {
        check (r);
        juce::LowLevelGraphicsSoftwareRenderer::fillRect (r);
    }

    void fillRectList (const juce::RectangleList<float>& list) override
    {
        for (const auto& r : list)
            check (r);

        juce::LowLevelGraphicsSoftwareRenderer::fillRectList (list);
    }

    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        check (path.getBoundsTransformed (t));
        juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
    }

    void drawLine (const juce::Line<float>& line) override
    {
        check ({ line.getStart(), line.getEnd() });
        juce::LowLevelGraphicsSoftwareRenderer::drawLine (line);
    }

    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        check ({ t.getTranslationX(), t.getTranslationY(), 0.0f, 0.0f });
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, t);
    }

    void setFill (const juce::FillType& fill) override
    {
        if (fill.isGradient())
            check ({ fill.gradient->point1, fill.gradient->point2 });

        juce::LowLevelGraphicsSoftwareRenderer::setFill (fill);
    }

    int draws = 0;
    int notFinite = 0;

private:
    void check (juce::Rectangle<float> r)
    {
        ++draws;

        if (! (std::isfinite (r.getX()) && std::isfinite (r.getY()) && std::isfinite (r.getWidth())
               && std::isfinite (r.getHeight())))
            ++notFinite;
    }
};

struct CheckedPaint
{
    int draws = 0;
    int notFinite = 0;
};

// Paints the component alone (no children) through a checking context, on an image of its size
// (at least 1 x 1).
inline CheckedPaint paintChecked (juce::Component& component)
{
    const juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    CheckingContext context (image);

    {
        juce::Graphics g (context);
        component.paint (g);
    }

    return { context.draws, context.notFinite };
}
} // namespace uitest
