/*
 * Builds the slim view's single row: seven Slim::Stage tiles (INPUT, the five stages held in
 * `stages` by StageIndex, OUTPUT) plus the loudness readout, whose clicks and solos go out through
 * onStageClick and onSolo. Each knob spec may carry a glow function that turns the latest meter
 * readings into a 0..1 glow. layOutStages stores the processor's order in laidOutOrder before
 * placing the tiles. setOpenStage and anchorFor look tiles up through laidOutOrder, so they follow
 * the last layout rather than the processor's current order. paint draws the logo, the product
 * word in nameArea (set by the owner), the backdrop and a recess around the readout.
 */
#include "editor/SlimStrip.h"

#include "kit/Fonts.h"
#include "kit/Logo.h"
#include "kit/Palettes.h"
#include "kit/Recess.h"
#include "panels/PanelReadings.h"

#include <cmath>
#include <cstring>

namespace
{
namespace colours = qvl::style::colours;
using Spec = Slim::Stage::KnobSpec;

// tilesX and tilesY place the first tile; leftColumn and readoutColumn are the widths kept out of
// the tile row when its available width is worked out.
constexpr int inset = 8, tilesX = 266, tilesY = 14, tileGap = 6;
constexpr int leftColumn = 264, readoutColumn = 156, readoutWidth = 150;
// naturalWidth gives knobSlot per knob, plus meterWidth when the tile has a meter, and never less
// than minimumTile; tilePadding is added to that for every tile.
constexpr int knobSlot = 52, meterWidth = 12, minimumTile = 58, tilePadding = 10;
constexpr int slideMs = 140;

// The glow reads the gain reduction of the captured stage index; fullAtDb is passed through as the
// reduction that panelReadings::reductionGlow treats as full.
Slim::Stage::MeterFunction reductionGlow (int stage, float fullAtDb)
{
    return [stage, fullAtDb] (const VoiceProcessor::MeterReadings& r)
    {
        return panelReadings::reductionGlow (r.gainReduction[stage], fullAtDb);
    };
}

// The cut is scaled by a quarter and clamped, so a cut of 2 glows at 0.5 and any cut of 4 or more
// glows fully.
float clarifyGlow (const VoiceProcessor::MeterReadings& r)
{
    return juce::jlimit (0.0f, 1.0f, panelReadings::orSilence (r.clarifyCut) * 0.25f);
}

// The drive glows with the level reaching the Colour, more the harder it is driven.
Slim::Stage::MeterFunction driveGlow (const VoiceProcessor& processor)
{
    // The parameter pointer is looked up once; if it is null, the glow behaves as if the drive
    // were zero.
    return [drive = processor.apvts.getRawParameterValue ("inputDrive")] (const VoiceProcessor::MeterReadings& r)
    {
        const auto peak = juce::jmax (panelReadings::orSilence (r.afterInputPeak[0]),
                                      panelReadings::orSilence (r.afterInputPeak[1]));
        // The louder channel in dB, floored at -100, then raised by 30. A peak of 0.1 gives -20 +
        // 30 = 10, so x = 10 / 24 ≈ 0.42. A zero peak gives -70, so x = 0. Any peak from -6 dBFS
        // up reaches x = 1.
        const auto level = (peak > 0.0f ? juce::jmax (20.0f * std::log10 (peak), -100.0f) : -100.0f) + 30.0f;
        const auto x = juce::jlimit (0.0f, 1.0f, level / 24.0f);
        const auto d = drive != nullptr ? drive->load() : 0.0f;
        // The weight runs from 0.4 at drive 0 to 1.0 at drive 100, so the example's 0.42 at drive
        // 50 glows at about 0.29.
        return x * (0.4f + 0.6f * d / 100.0f);
    };
}

// The compressor tile (three knobs plus a meter) gives 3 * 52 + 12 = 168; OUTPUT (one knob, meter
// index -1) gives 52, which is raised to 58.
int naturalWidth (const Slim::Stage& tile)
{
    return juce::jmax ((int) tile.knobs.size() * knobSlot + (tile.meterIndex >= 0 ? meterWidth : 0), minimumTile);
}
} // namespace

SlimStrip::SlimStrip (VoiceProcessor& p)
    : processor (p), readout (p)
{
    namespace c = colours;
    using S = VoiceProcessor::StageIndex;

    inputStage = std::make_unique<Slim::Stage> (
        processor, "INPUT", c::input, "inputOn", -1,
        std::vector<Spec> { { "inputTrim", "TRIM", true, {} },
                            { "inputDrive", "DRIVE", false, driveGlow (processor) },
                            { "inputClarify", "CLARIFY", false, clarifyGlow } });
    stages[S::deEsserStage] = std::make_unique<Slim::Stage> (
        processor, "DE-ESSER", c::deEsser, "deEsserOn", S::deEsserStage,
        std::vector<Spec> { { "deEsserFrequency", "FREQ", false, reductionGlow (S::deEsserStage, 6.0f) },
                            { "deEsserThreshold", "THRESH", false, reductionGlow (S::deEsserStage, 6.0f) } });
    stages[S::expanderStage] = std::make_unique<Slim::Stage> (
        processor, "EXPANDER", c::expander, "expanderOn", S::expanderStage,
        std::vector<Spec> { { "expanderThreshold", "THRESH", false, reductionGlow (S::expanderStage, 12.0f) },
                            { "expanderRatio", "RATIO", false, reductionGlow (S::expanderStage, 12.0f) } });
    stages[S::compressorStage] = std::make_unique<Slim::Stage> (
        processor, "COMPRESSOR", c::compressor, "compressorOn", S::compressorStage,
        std::vector<Spec> { { "compressorThreshold", "THRESH", false, reductionGlow (S::compressorStage, 6.0f) },
                            { "compressorRatio", "RATIO", false, reductionGlow (S::compressorStage, 6.0f) },
                            { "compressorMakeup", "MAKEUP", false, {} } });
    // The EQ moves with the chain but has no gain reduction to show.
    stages[S::eqStage] = std::make_unique<Slim::Stage> (
        processor, "3-BAND EQ", c::equaliser, "eqOn", -1,
        std::vector<Spec> { { "eqLowGain", "LOW", true, {} },
                            { "eqMidGain", "MID", true, {} },
                            { "eqHighGain", "HIGH", true, {} } });
    stages[S::limiterStage] = std::make_unique<Slim::Stage> (
        processor, "LIMITER", c::limiter, "limiterOn", S::limiterStage,
        std::vector<Spec> { { "limiterThreshold", "THRESH", false, reductionGlow (S::limiterStage, 3.0f) },
                            { "limiterRelease", "RELEASE", false, {} } });
    outputStage = std::make_unique<Slim::Stage> (processor, "OUTPUT", c::output, "outputOn", -1,
                                                 std::vector<Spec> { { "outputLevel", "LEVEL", true, {} } });

    // The order only decides the iteration here; all seven tiles get the same forwarding
    // callbacks.
    for (auto* tile : stagesInOrder (processor.getOrder()))
    {
        addAndMakeVisible (*tile);
        tile->onSolo = [this] (const char* id)
        {
            if (onSolo != nullptr)
                onSolo (id);
        };
        tile->onOpen = [this] (Slim::Stage& t)
        {
            if (onStageClick != nullptr)
                onStageClick (t.switchID);
        };
    }

    addAndMakeVisible (readout);
    readout.onSolo = [this] (const char* id)
    {
        if (onSolo != nullptr)
            onSolo (id);
    };
    // The readout stands for the loudness stage, so it reports the "loudnessOn" identifier.
    readout.onOpen = [this]
    {
        if (onStageClick != nullptr)
            onStageClick ("loudnessOn");
    };
}

SlimStrip::~SlimStrip() = default;

// Each entry of order is cast straight to an index into stages, so it must lie in 0..4.
std::vector<Slim::Stage*> SlimStrip::stagesInOrder (const std::array<int, 5>& order) const
{
    std::vector<Slim::Stage*> tiles { inputStage.get() };

    for (const auto index : order)
        tiles.push_back (stages[(std::size_t) index].get());

    tiles.push_back (outputStage.get());
    return tiles;
}

void SlimStrip::layOutStages (bool animate)
{
    laidOutOrder = processor.getOrder();
    const auto tiles = stagesInOrder (laidOutOrder);
    const auto count = (int) tiles.size();

    // iw is never less than leftColumn, so tilesWidth bottoms out at 0 rather than going negative.
    const auto iw = juce::jmax (getWidth() - 2 * inset, leftColumn);
    const auto ih = juce::jmax (getHeight() - 2 * inset, 12);
    const auto height = ih - 12;
    const auto tilesWidth = juce::jmax (iw - leftColumn - readoutColumn, 0);

    // total is the width the row needs: every tile's natural width plus padding, plus one gap
    // between each pair of neighbours.
    auto total = tileGap * (count - 1);

    for (const auto* tile : tiles)
        total += naturalWidth (*tile) + tilePadding;

    // Spare width is shared out evenly; a row too narrow takes it from the last tiles.
    const auto extra = juce::jmax (0, tilesWidth - total);
    auto remaining = tilesWidth;
    auto x = tilesX;
    auto previousShare = 0;

    for (int i = 0; i < count; ++i)
    {
        // Cumulative shares avoid rounding loss. With extra 10 over 7 tiles, the shares are 1, 2,
        // 4, 5, 7, 8, 10, so the tiles gain 1, 1, 2, 1, 2, 1, 2, which adds up to exactly 10.
        const auto share = (i + 1) * extra / count;
        // The cap at remaining is what squeezes the last tiles, down to zero width, when the row
        // is narrower than total.
        const auto width = juce::jmin (naturalWidth (*tiles[(std::size_t) i]) + tilePadding + share - previousShare, remaining);
        previousShare = share;

        const juce::Rectangle<int> bounds (x, tilesY, width, height);

        if (animate)
            juce::Desktop::getInstance().getAnimator().animateComponent (tiles[(std::size_t) i], bounds, 1.0f, slideMs,
                                                                         false, 1.0, 1.0);
        else
            tiles[(std::size_t) i]->setBounds (bounds);

        remaining -= width;
        // The gap is capped as well, so remaining never goes negative.
        const auto gap = juce::jmin (remaining, tileGap);
        remaining -= gap;
        x += width + gap;
    }
}

void SlimStrip::resized()
{
    layOutStages (false);

    const auto iw = juce::jmax (getWidth() - 2 * inset, leftColumn);
    const auto ih = juce::jmax (getHeight() - 2 * inset, 12);
    const auto width = juce::jmin (iw - leftColumn, readoutWidth);
    // The readout is right-aligned at most readoutWidth wide. At width 1420: iw = 1404, width =
    // 150 and x = 1256. It shares the tiles' top and height.
    readout.setBounds (iw + 2 - width, tilesY, width, ih - 12);
}

void SlimStrip::setOpenStage (const char* switchID)
{
    // A null switchID matches nothing, so passing null clears every tile's and the readout's
    // outline.
    const auto matches = [switchID] (const char* id) { return switchID != nullptr && std::strcmp (switchID, id) == 0; };

    for (auto* tile : stagesInOrder (laidOutOrder))
        tile->setOpen (matches (tile->switchID));

    readout.setOpen (matches ("loudnessOn"));
}

juce::Rectangle<int> SlimStrip::anchorFor (const char* switchID) const
{
    if (switchID != nullptr)
        for (const auto* tile : stagesInOrder (laidOutOrder))
            if (std::strcmp (tile->switchID, switchID) == 0)
                return tile->getBounds();

    // A null identifier, "loudnessOn" or any unknown identifier falls through to the readout's
    // bounds.
    return readout.getBounds();
}

void SlimStrip::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();

    g.fillAll (colours::window);

    // The logo is centred in a cell of at most 110 x 26; a narrower cell gives a negative offset,
    // so the logo shifts left rather than shrinking.
    const auto cellWidth = juce::jmin (juce::jmax (w - 2 * inset, 0), 110);
    const auto cellHeight = juce::jmin (juce::jmax (h - 2 * inset, 0), 26);
    const juce::Rectangle<float> logo ((float) (inset + (cellWidth - 110) / 2), (float) (inset + (cellHeight - 18) / 2),
                                       110.0f, 18.0f);
    qvl::style::drawLogo (g, logo, colours::text);

    g.setColour (colours::text);
    g.setFont (pelk::fonts::brand (17.0f).withExtraKerningFactor (0.14f));
    g.drawText ("Tarvik", nameArea.toFloat(), juce::Justification::centredRight, false);

    // The backdrop spans from x = 260 to 8 px before the right edge, 8 px in from the top and
    // bottom.
    const juce::Rectangle<float> backdrop (260.0f, 8.0f, (float) juce::jmax (w - 268, 0), (float) juce::jmax (h - 16, 0));
    g.setColour (colours::frame);
    g.fillRoundedRectangle (backdrop, 4.0f);
    g.setColour (juce::Colour (0xff2c2e34));
    g.drawRoundedRectangle (backdrop.getX() + 0.5f, backdrop.getY() + 0.5f, juce::jmax (backdrop.getWidth() - 1.0f, 0.0f),
                            juce::jmax (backdrop.getHeight() - 1.0f, 0.0f), 4.0f, 1.0f);

    // The recess follows the readout's current bounds, so it relies on resized having placed the
    // readout.
    qvl::drawRecess (g, readout.getBounds().toFloat(), 2.8f);
}
