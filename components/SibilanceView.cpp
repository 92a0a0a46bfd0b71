#include "components/SibilanceView.h"

#include "components/SpectrumLevels.h"
#include "kit/AreaPainter.h"
#include "kit/Fonts.h"
#include "kit/Palettes.h"
#include "kit/Recess.h"

#include <cmath>

namespace
{
constexpr float left = 5.0f, top = 4.0f;              // the plot's inset
constexpr float lowest = 900.0f, highest = 17000.0f;  // its frequency span
constexpr float floorDb = -80.0f, rangeDb = 46.0f;    // its bottom and the levels up to its top
constexpr float corner = 2.4f;
constexpr float step = 2.0f;
constexpr float cutThresholdDb = 0.15f;               // smaller reductions draw no cut band
constexpr float fullReductionDb = 6.0f;               // the tint and line are strongest from here

struct Plot
{
    float width, height;

    float bottom() const { return top + height; }
    float right() const { return left + width; }

    double frequencyAt (float x) const
    {
        return lowest * std::pow ((double) highest / lowest, (double) (x - left) / width);
    }

    // The spectrum's level at x, lowered by some dB, as a height in the plot.
    float yAt (const pelk::SpectrumAnalyser& analyser, float x, float lowerDb = 0.0f) const
    {
        const auto level = spectrum::levelAt (analyser, frequencyAt (x)) - lowerDb;
        return bottom() - spectrum::unitRange ((level - floorDb) / rangeDb) * height;
    }
};
} // namespace

SibilanceView::SibilanceView (VoiceProcessor& p)
    : processor (p), frequency (p.parameterSource ("deEsserFrequency"))
{
    // The first analysis starts from fresh audio, as the EQ curve's does.
    processor.deEsserFifo.empty();
}

void SibilanceView::parentHierarchyChanged()
{
    // In a panel, whose body shows only in its rounded corners and which it paints there itself:
    // a frame of the spectrum repaints the view alone.
    setOpaque (getParentComponent() != nullptr);
}

SibilanceView::~SibilanceView() = default;

float SibilanceView::lineX (float f, float plotWidth)
{
    // NaN counts as below the span.
    const auto u = ! (f >= lowest) ? 0.0f : std::log (juce::jmin (f, highest) / lowest) / std::log (highest / lowest);
    return left + u * plotWidth;
}

void SibilanceView::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const Plot plot { juce::jmax (0.0f, w - 2.0f * left), juce::jmax (0.0f, h - 2.0f * top) };

    // Narrower than its insets there is no frequency axis to draw on; opaque, it leaves nothing
    // unpainted.
    if (plot.width <= 0.0f)
    {
        qvl::paintParentBehind (*this, g, getLocalBounds());
        return;
    }

    const auto& well = qvl::style::colours::well;
    const auto& deEsser = qvl::style::colours::deEsser;
    const auto bounds = juce::Rectangle<float> (w, h);

    qvl::paintParentBehind (*this, g, qvl::roundedCorners (getLocalBounds(), corner));
    g.setGradientFill (juce::ColourGradient::vertical (well.darker (0.55f), 0.0f, well, 0.55f * h));
    g.fillRoundedRectangle (bounds, corner);

    juce::Path shape;
    shape.startNewSubPath (left, plot.bottom());

    for (int i = 0;; ++i)
    {
        const auto x = left + step * (float) i;

        if (x > plot.right())
            break;

        shape.lineTo (x, plot.yAt (analyser, x));
    }

    shape.lineTo (plot.right(), plot.bottom());
    shape.closeSubPath();
    g.setGradientFill (juce::ColourGradient::vertical (deEsser.withAlpha ((juce::uint8) 0x73), top,
                                                       deEsser.withAlpha ((juce::uint8) 0x0f), plot.bottom()));
    g.fillPath (shape);

    const auto xL = lineX (frequency.get(), plot.width);
    const auto r = spectrum::unitRange (reduction / fullReductionDb);
    const auto alphaOf = [] (float a) { return (juce::uint8) juce::roundToInt (255.0f * a); };

    g.setColour (deEsser.withAlpha (alphaOf (0.08f + 0.22f * r)));
    g.fillRect (xL, top, juce::jmax (0.0f, plot.right() - xL), plot.height);
    g.setColour (deEsser.withAlpha (alphaOf (0.45f + 0.55f * r)));
    g.fillRect (xL - 0.5f, top, 1.0f, plot.height);

    if (reduction > cutThresholdDb)
    {
        juce::Path cut;
        cut.startNewSubPath (xL, plot.yAt (analyser, xL));

        for (auto x = xL; x <= plot.right(); x += step)
            cut.lineTo (x, plot.yAt (analyser, x));

        for (auto x = plot.right(); x >= xL; x -= step)
            cut.lineTo (x, plot.yAt (analyser, x, reduction));

        cut.closeSubPath();
        g.setColour (juce::Colour (0x66000000));
        g.fillPath (cut);
        g.setColour (deEsser.brighter (0.4f).withAlpha ((juce::uint8) 0x8c));
        g.strokePath (cut, juce::PathStrokeType (0.8f));
    }

    g.setFont (qvl::style::fonts::printed (9.52f, 1).withExtraKerningFactor (0.02f));
    g.setColour (qvl::style::colours::muted.withAlpha ((juce::uint8) 0xd9));

    for (const auto& [f, label] : { std::pair<float, const char*> { 2000.0f, "2k" }, { 5000.0f, "5k" }, { 10000.0f, "10k" } })
    {
        const auto x = lineX (f, plot.width);
        g.drawText (label, juce::Rectangle<float> (x - 12.0f, plot.bottom() - 9.0f, 24.0f, 9.0f), juce::Justification::centred, false);
    }

    {
        const juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (bounds, corner);
        g.reduceClipRegion (clip);

        const auto e = juce::jmin (0.18f * w, 26.0f);
        g.setGradientFill (juce::ColourGradient::horizontal (well, 0.0f, well.withAlpha (0.0f), e));
        g.fillRect (0.0f, 0.0f, e, h);
        g.setGradientFill (juce::ColourGradient::horizontal (well.withAlpha (0.0f), w - e, well, w));
        g.fillRect (w - e, 0.0f, e, h);
    }

    qvl::drawRecessWalls (g, bounds, corner);
}
