/*
 * Draws the EQ graph and turns mouse gestures on it into parameter edits. The constructor resolves
 * the parameter atomics once into sources. readSettings copies them into settings and eqOn, which
 * paint, dotPosition and dotAt all read, so the curve, the dots and the hit test agree with each
 * other as of the last read. Mouse handlers make every edit through dots (press, drag, release,
 * reset, wheel) and then re-read settings, so the graph follows at once instead of waiting for the
 * panel's tick. xFor and frequencyAt are inverse mappings of one logarithmic axis.
 */
#include "components/EqCurve.h"

#include "components/SpectrumLevels.h"
#include "engine/tone/ParametricBand.h"
#include "kit/AreaPainter.h"
#include "kit/Fonts.h"
#include "kit/Palettes.h"
#include "kit/ShadowCache.h"

#include <cmath>

namespace
{
constexpr float margin = 8.0f;        // around the plot, in pixels
constexpr float labelBand = 14.0f;    // below the plot, for the frequency labels
constexpr float spanDb = 18.0f;       // the plot's top and bottom, above and below 0 dB
constexpr float dotRadius = 12.0f;    // of the hit test
// The axis runs from lowest to lowest times decades, 20 Hz to 20 kHz. Dividing by logDecades (ln
// 1000) turns a frequency into a 0..1 fraction of the plot's width.
constexpr double lowest = 20.0, decades = 1000.0;
const double logDecades = std::log (decades);

// Spectrum levels map onto the plot height from -84 dB at the bottom to -84 + 72 = -12 dB at the
// top.
constexpr float spectrumFloorDb = -84.0f, spectrumRangeDb = 72.0f;
// Horizontal spacing in pixels between the samples of the spectrum path and of the response curve.
constexpr float spectrumStep = 2.0f, curveStep = 1.5f;
constexpr float wellCorner = 3.2f;

// 20 Hz lands on the left edge and 20 kHz on the right. 632 Hz (20 times the square root of 1000)
// lands in the middle, since ln 31.6 / ln 1000 = 0.5.
float xFor (double frequency, juce::Rectangle<float> plot)
{
    return plot.getX() + plot.getWidth() * (float) (std::log (frequency / lowest) / logDecades);
}

float yFor (double gainDb, juce::Rectangle<float> plot)
{
    // NaN counts as 0 dB.
    const auto g = gainDb / spanDb;
    // The gain is clamped to ±1 of the span, so the curve never leaves the plot. For example, +9
    // dB gives 0.5, a quarter of the height above the centre; +27 dB gives 1.5, which is limited
    // to the top edge.
    const auto limited = g > 0.0 ? std::min (g, 1.0) : std::max (g, -1.0);
    return plot.getCentreY() - (float) limited * plot.getHeight() / 2.0f;
}

// This is the inverse of xFor. The plot's centre x gives 20 × 1000^0.5 ≈ 632 Hz. An x outside the
// plot gives a frequency outside 20 Hz..20 kHz, and nothing here limits it.
double frequencyAt (float x, juce::Rectangle<float> plot)
{
    return lowest * std::pow (decades, (double) (x - plot.getX()) / plot.getWidth());
}

// Returns the square bounding a circle of that diameter centred on the point, ready for
// fillEllipse, drawEllipse or addEllipse.
juce::Rectangle<float> circle (juce::Point<float> centre, float diameter)
{
    return juce::Rectangle<float> (diameter, diameter).withCentre (centre);
}
} // namespace

EqCurve::EqCurve (juce::AudioProcessorValueTreeState& s, pelk::AudioFifo& f, std::function<double()> rate)
    : state (s), fifo (f), sampleRate (std::move (rate)), dots (s)
{
    // Index i must match the Source enumerator with the same value, because readSettings addresses
    // sources by Source. A parameter added to one list has to go into the other at the same place.
    const char* const ids[numSources] { "eqLowFrequency",  "eqLowBandwidth",  "eqLowGain",  "eqMidFrequency",
                                        "eqMidBandwidth",  "eqMidGain",       "eqHighFrequency", "eqHighBandwidth",
                                        "eqHighGain",      "eqHighPass",      "eqHighPassFrequency", "eqOn" };

    for (int i = 0; i < numSources; ++i)
        sources[(size_t) i] = state.getRawParameterValue (ids[i]);

    // The first analysis starts from fresh audio, not from what waited while nothing showed it.
    fifo.empty();
}

EqCurve::~EqCurve()
{
    // A graph closed in the middle of a drag still ends the gestures its press began.
    dots.endDrag();
}

bool EqCurve::readSettings()
{
    auto changed = false;

    // A null source is skipped, so its cached value keeps whatever it held before. changed becomes
    // true as soon as any one value differs and stays true.
    const auto read = [&] (Source source, float& cached)
    {
        if (const auto* raw = sources[(size_t) source])
        {
            const auto value = raw->load();
            changed = changed || value != cached;
            cached = value;
        }
    };

    const auto readSwitch = [&] (Source source, bool& cached)
    {
        if (const auto* raw = sources[(size_t) source])
        {
            // A switch reads as on only above 0.5.
            const auto on = raw->load() > 0.5f;
            changed = changed || on != cached;
            cached = on;
        }
    };

    // Each band's three sources lie three enumerators apart. For b = 1, lowFrequency + 3 is
    // midFrequency, and the same holds for bandwidth and gain.
    for (int b = 0; b < 3; ++b)
    {
        auto& band = settings.bands[b];
        read ((Source) (lowFrequency + 3 * b), band.frequency);
        read ((Source) (lowBandwidth + 3 * b), band.bandwidth);
        read ((Source) (lowGain + 3 * b), band.gainDb);
    }

    readSwitch (highPassOn, settings.highPass);
    read (highPassFrequency, settings.highPassFrequency);
    readSwitch (eqSwitch, eqOn);
    return changed;
}

juce::Rectangle<float> EqCurve::plotArea() const
{
    // Example: a 200 × 100 component gives a 184 × 70 plot (100 − 16 − 14). Each jmax keeps a tiny
    // component from producing a negative size.
    const auto pw = juce::jmax (0.0f, (float) getWidth() - 2.0f * margin);
    const auto ph = juce::jmax (0.0f, juce::jmax (0.0f, (float) getHeight() - 2.0f * margin) - labelBand);
    return { margin, margin, pw, ph };
}

double EqCurve::responseAt (const Voice::Equaliser::Settings& s, double frequency)
{
    auto sum = 0.0;

    if (s.highPass)
    {
        // This is the magnitude-squared of a fourth-power high-pass, m / (1 + m). At the cutoff m
        // = 1, giving 10·log10(0.5) ≈ −3 dB. An octave below, m = 1/16, giving 10·log10(1/17) ≈
        // −12.3 dB.
        const auto m = std::pow (frequency / s.highPassFrequency, 4.0);
        sum = 10.0 * std::log10 (m / (1.0 + m));
    }

    for (const auto& band : s.bands)
    {
        const auto [e0, e1] = Voice::ParametricBand::shapeFor (band.gainDb, band.bandwidth);
        // r is turned into (1 − r²)/r, which is 0 at the band's own frequency. There the term
        // reduces to 20·log10(|e0 / e1|). It tends to 0 dB as r grows.
        auto r = frequency / band.frequency;
        r = (1.0 - r * r) / r;
        const auto term = 10.0 * std::log10 ((r * r + (double) e0 * e0) / (r * r + (double) e1 * e1));

        // Infinitely far from the band (r is infinite) the band is flat.
        if (std::isfinite (term))
            sum += term;
    }

    return sum;
}

juce::Point<float> EqCurve::dotPosition (int dot, juce::Rectangle<float> plot) const
{
    // Any dot other than the high-pass one is clamped into 0..2, so an out-of-range index reads
    // the nearest band instead of running past the array.
    const auto frequency = dot == EqDots::highPassDot ? settings.highPassFrequency
                                                      : settings.bands[juce::jlimit (0, 2, dot)].frequency;
    return { xFor (frequency, plot), yFor (responseAt (settings, frequency), plot) };
}

int EqCurve::dotAt (juce::Point<float> point) const
{
    const auto plot = plotArea();

    if (plot.isEmpty())
        return -1;

    // The plot is computed once here and captured, so every candidate dot is placed against the
    // same rectangle.
    return dots.dotAt (point, [&] (int d) { return dotPosition (d, plot); }, dotRadius, settings.highPass);
}

juce::Rectangle<float> EqCurve::bubbleArea (juce::Point<float> dot, float textWidth, float width)
{
    constexpr float inset = 4.0f, height = 18.0f;
    const auto bw = textWidth + 12.0f;

    auto left = dot.x - bw / 2.0f;
    // Example: a dot at x 10 with text 40 wide gives a bubble 52 wide. The left edge would be −16,
    // so it is moved to 4. Likewise a dot at y 20 would put the top at −7, so the bubble goes
    // below, at top 30.
    left = left < inset ? inset : juce::jmin (left, width - bw - inset);

    auto top = dot.y - 27.0f;

    if (top < inset)
        top = dot.y + 10.0f;

    return { left, top, bw, height };
}

void EqCurve::mouseMove (const juce::MouseEvent& e)
{
    const auto d = dotAt (e.position);

    // Repaints only when the hovered dot actually changes, not on every movement.
    if (d != hover)
    {
        hover = d;
        repaint();
    }
}

void EqCurve::mouseExit (const juce::MouseEvent&)
{
    if (hover != -1)
    {
        hover = -1;
        repaint();
    }
}

void EqCurve::mouseDown (const juce::MouseEvent& e)
{
    const auto d = dotAt (e.position);

    if (d < 0)
        return;

    dots.beginDrag (d);
    // Stores the offset between the dot and the mouse, so the first drag event does not snap the
    // dot's centre onto the pointer.
    grabOffset = dotPosition (d, plotArea()) - e.position;
    repaint();
}

void EqCurve::mouseDrag (const juce::MouseEvent& e)
{
    const auto plot = plotArea();

    if (dots.active < 0 || plot.isEmpty())
        return;

    const auto p = e.position + grabOffset;
    const auto frequency = frequencyAt (p.x, plot);
    // This inverts yFor without its clamp. The plot's top gives +18 dB, and points beyond it give
    // more. Only the parameter's range, applied inside dragTo, limits the result.
    const auto gain = (plot.getCentreY() - p.y) / (plot.getHeight() / 2.0f) * spanDb;
    dots.dragTo ((float) frequency, gain);
    // Re-reads the settings straight after the edit, so the dot and curve follow the drag within
    // this same repaint.
    readSettings();
    repaint();
}

void EqCurve::mouseUp (const juce::MouseEvent& e)
{
    dots.endDrag();
    // The dot under the released mouse stays highlighted.
    hover = dotAt (e.position);
    repaint();
}

void EqCurve::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto d = dotAt (e.position);

    // Only the band dots, 0..2, have a gain to reset. The high-pass dot and empty space are
    // ignored.
    if (! juce::isPositiveAndBelow (d, EqDots::highPassDot))
        return;

    dots.resetGain (d);
    readSettings();
    repaint();
}

void EqCurve::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Consumed everywhere; only a band dot acts on it.
    const auto d = dotAt (e.position);

    if (! juce::isPositiveAndBelow (d, EqDots::highPassDot))
        return;

    dots.changeBandwidth (d, wheel.deltaY);
    readSettings();
    repaint();
}

juce::Colour EqCurve::eqColourAt (float k) const
{
    const auto& eq = qvl::style::colours::equaliser;
    // Switching the EQ off scales the colour's own alpha to 40 %. Example: an alpha of 255 becomes
    // 102. Then k = 0.2 gives 0.2 × 102 / 255 = 0.08 before spectrum::unitRange, about 20 out of
    // 255.
    const auto a = (float) juce::jmin (255, juce::roundToInt ((float) eq.getAlpha() * (eqOn ? 1.0f : 0.4f)));
    return eq.withAlpha ((juce::uint8) juce::roundToInt (255.0f * spectrum::unitRange (k * a / 255.0f)));
}

void EqCurve::parentHierarchyChanged()
{
    // In a panel, whose body shows only in its rounded corners and which it paints there itself:
    // a frame of the spectrum repaints the curve alone.
    setOpaque (getParentComponent() != nullptr);
}

void EqCurve::paint (juce::Graphics& g)
{
    const auto plot = plotArea();

    // Opaque, it leaves nothing unpainted.
    if (plot.isEmpty())
    {
        qvl::paintParentBehind (*this, g, getLocalBounds());
        return;
    }

    const auto w = (float) getWidth(), h = (float) getHeight();
    // Only the rounded corners take the parent's painting, because the well fills everything else.
    qvl::paintParentBehind (*this, g, qvl::roundedCorners (getLocalBounds(), wellCorner));
    g.setColour (qvl::style::colours::well);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, wellCorner);

    g.setFont (qvl::style::fonts::printed (11.2f, 1).withExtraKerningFactor (0.08f));

    const std::pair<double, const char*> grid[] { { 100.0, "100" }, { 1000.0, "1k" }, { 10000.0, "10k" } };

    for (const auto& [frequency, label] : grid)
    {
        const auto x = xFor (frequency, plot);
        g.setColour (juce::Colour (0x0dffffff));
        g.fillRect ((float) juce::roundToInt (x), plot.getY(), 1.0f, plot.getHeight());
        g.setColour (qvl::style::colours::faint);
        // The label box starts ph + 10 down. Since the plot begins at y 8, that is two pixels
        // below the plot's bottom, inside labelBand.
        g.drawText (label, juce::Rectangle<float> (x - 20.0f, plot.getHeight() + 10.0f, 40.0f, labelBand),
                    juce::Justification::centred, false);
    }

    // The spectrum goes in first, so the 0 dB line, the response curve and the dots all draw over
    // it.
    paintSpectrum (g, plot);

    const float dashes[] { 3.0f, 4.0f };
    g.setColour (juce::Colour (0x1fffffff));
    g.drawDashedLine ({ plot.getX(), plot.getCentreY(), plot.getRight(), plot.getCentreY() }, dashes, 2, 1.0f);

    paintResponse (g, plot);

    // Dots paint in index order with the high-pass dot last, and the high-pass dot only while the
    // filter is on. This matches what dotAt can hit.
    for (int d = 0; d <= EqDots::highPassDot; ++d)
        if (d != EqDots::highPassDot || settings.highPass)
            paintDot (g, d, dotPosition (d, plot));

    paintBubble (g, plot);
}

void EqCurve::paintSpectrum (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    juce::Path path;
    path.startNewSubPath (plot.getX(), plot.getBottom());

    // Samples every two pixels until x passes the right edge. The closing lineTo then reaches the
    // right edge at the bottom even when the last sample falls short of it.
    for (int i = 0;; ++i)
    {
        const auto x = plot.getX() + spectrumStep * (float) i;

        if (x > plot.getRight())
            break;

        const auto level = spectrum::levelAt (analyser, frequencyAt (x, plot));
        // Example: a level of −48 dB maps to (−48 + 84) / 72 = 0.5, so the path is drawn halfway
        // up the plot.
        const auto v = spectrum::unitRange ((level - spectrumFloorDb) / spectrumRangeDb);
        path.lineTo (x, plot.getBottom() - v * plot.getHeight());
    }

    path.lineTo (plot.getRight(), plot.getBottom());
    path.closeSubPath();

    g.setGradientFill (juce::ColourGradient::vertical (eqColourAt (0.2f), plot.getY(), eqColourAt (0.03f), plot.getBottom()));
    g.fillPath (path);
    g.setColour (eqColourAt (0.3f));
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

void EqCurve::paintResponse (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    juce::Path curve;

    for (int i = 0;; ++i)
    {
        const auto x = plot.getX() + curveStep * (float) i;

        if (x > plot.getRight())
            break;

        const auto y = yFor (responseAt (settings, frequencyAt (x, plot)), plot);

        if (i == 0)
            curve.startNewSubPath (x, y);
        else
            curve.lineTo (x, y);
    }

    // The fill copies the curve and closes it along the 0 dB line, so it covers the area between
    // the response and zero, both boosts and cuts.
    auto area = curve;
    area.lineTo (plot.getRight(), plot.getCentreY());
    area.lineTo (plot.getX(), plot.getCentreY());
    area.closeSubPath();

    g.setColour (eqColourAt (0.1f));
    g.fillPath (area);
    g.setColour (eqColourAt (1.0f));
    g.strokePath (curve, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void EqCurve::paintDot (juce::Graphics& g, int dot, juce::Point<float> at) const
{
    // A dot being dragged stays highlighted even after the pointer leaves it.
    const auto highlighted = dot == hover || dot == dots.active;
    const auto ring = eqColourAt (1.0f);

    if (highlighted)
    {
        juce::Path glow;
        glow.addEllipse (circle (at, 13.0f));
        qvl::drawShadowForPath (g, juce::DropShadow (qvl::style::colours::equaliser.withAlpha ((juce::uint8) 0xb2), 8, {}), glow);

        g.setColour (ring);
        g.fillEllipse (circle (at, 13.0f));
        g.drawEllipse (circle (at, 11.0f), 1.5f);
    }
    else
    {
        g.setColour (qvl::style::colours::well);
        g.fillEllipse (circle (at, 11.0f));
        g.setColour (ring);
        g.drawEllipse (circle (at, 9.0f), 1.5f);
    }

    if (dot == EqDots::highPassDot)
    {
        juce::Path slope;
        slope.startNewSubPath (at.x - 3.0f, at.y + 2.5f);
        slope.lineTo (at.x + 0.5f, at.y - 2.0f);
        slope.lineTo (at.x + 3.0f, at.y - 2.0f);
        // The glyph takes the well colour when the disc is filled and the ring colour otherwise,
        // so it contrasts with its background either way.
        g.setColour (highlighted ? qvl::style::colours::well : ring);
        g.strokePath (slope, juce::PathStrokeType (1.2f));
    }
}

void EqCurve::paintBubble (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    // The dragged dot takes priority over the hovered one. A hidden high-pass dot gets no bubble.
    const auto dot = dots.active >= 0 ? dots.active : hover;

    if (dot < 0 || (dot == EqDots::highPassDot && ! settings.highPass))
        return;

    const auto text = dots.describe (dot, false);
    const auto font = qvl::style::fonts::printed (11.76f, 2).withExtraKerningFactor (0.02f);
    const auto area = bubbleArea (dotPosition (dot, plot), font.getStringWidthFloat (text), (float) getWidth());

    g.setColour (juce::Colour (0xee141518));
    g.fillRoundedRectangle (area, 1.6f);
    g.setColour (qvl::style::colours::equaliser.withAlpha ((juce::uint8) 0x99));
    // The outline is inset half a pixel, and its height of 17 is one less than bubbleArea's 18, so
    // the one-pixel stroke lands on whole pixels inside the fill.
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (0.0f, area.getWidth() - 1.0f), 17.0f, 1.6f, 1.0f);
    g.setColour (qvl::style::colours::text);
    g.setFont (font);
    g.drawText (text, area, juce::Justification::centred, false);
}
