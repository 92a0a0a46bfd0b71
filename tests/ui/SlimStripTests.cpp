#include "editor/SlimStrip.h"

#include "kit/Fonts.h"
#include "kit/LookAndFeel.h"
#include "kit/Palettes.h"

#include "GuiHarness.h"
#include "ParameterHost.h"
#include "SyntheticMouse.h"
#include "support/Run.h"
#include "support/Signals.h"
#include "support/TestProcessor.h"

#include <limits>
#include <map>

namespace
{
namespace colours = qvl::style::colours;

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
const juce::Colour unlit { 0xff2a2b31 };

class SlimStripTest : public ::testing::Test
{
protected:
    SlimStripTest() { strip.setSize (1420, 150); }

    // What the editor's tick does in the slim view: every tile in order, then the readout.
    void tick (const VoiceProcessor::MeterReadings& readings, float seconds = 0.1f)
    {
        for (auto* tile : strip.stagesInOrder (strip.laidOutOrder))
            tile->refresh (readings, seconds);

        strip.readout.refresh (readings, seconds);
    }

    Slim::Stage& tile (const char* title)
    {
        for (auto* t : strip.stagesInOrder (strip.laidOutOrder))
            if (juce::String (t->title) == title)
                return *t;

        throw std::runtime_error ("no tile " + std::string (title));
    }

    Slim::Knob& knob (const char* title, const char* label)
    {
        for (auto& k : tile (title).knobs)
            if (k->getLabel() == label)
                return *k;

        throw std::runtime_error ("no knob " + std::string (label));
    }

    static float glowOf (const Slim::Knob& k)
    {
        const auto& value = k.slider.getProperties()["pelkGlow"];
        return value.isVoid() ? 0.0f : (float) (double) value;
    }

    // Title, x and width of each tile, left to right.
    std::vector<std::tuple<std::string, int, int>> row()
    {
        std::vector<std::tuple<std::string, int, int>> tiles;

        for (auto* t : strip.stagesInOrder (strip.laidOutOrder))
        {
            EXPECT_EQ (t->getY(), 14) << t->title;
            EXPECT_EQ (t->getHeight(), 122) << t->title;
            tiles.emplace_back (t->title, t->getX(), t->getWidth());
        }

        return tiles;
    }

    void set (const char* id, float plain) { setPlain (*processor, id, plain); }

    std::unique_ptr<VoiceProcessor> processor = makeProcessor();
    SlimStrip strip { *processor };
};

using Row = std::vector<std::tuple<std::string, int, int>>;

// The natural widths add up to 992 px against 984 available: nothing is shared out and OUTPUT,
// last in the row, gets 60 px instead of 68.
TEST_F (SlimStripTest, TilesSitInProcessingOrderAtTheNaturalSize)
{
    EXPECT_EQ (row(), (Row { { "INPUT", 266, 166 }, { "DE-ESSER", 438, 126 }, { "EXPANDER", 570, 126 },
                             { "COMPRESSOR", 702, 178 }, { "3-BAND EQ", 886, 166 }, { "LIMITER", 1058, 126 },
                             { "OUTPUT", 1190, 60 } }));
    EXPECT_EQ (strip.readout.getBounds(), juce::Rectangle<int> (1256, 14, 150, 122));
    EXPECT_EQ (strip.laidOutOrder, VoiceProcessor::defaultOrder);
}

TEST_F (SlimStripTest, AWiderStripSharesTheSpareWidthAndEndsAtTheReadoutsGap)
{
    strip.setSize (1700, 150);

    // 272 px spare over seven tiles: 38 for the first, 39 for each of the others.
    EXPECT_EQ (row(), (Row { { "INPUT", 266, 204 }, { "DE-ESSER", 476, 165 }, { "EXPANDER", 647, 165 },
                             { "COMPRESSOR", 818, 217 }, { "3-BAND EQ", 1041, 205 }, { "LIMITER", 1252, 165 },
                             { "OUTPUT", 1423, 107 } }));
    EXPECT_EQ (strip.readout.getBounds(), juce::Rectangle<int> (1536, 14, 150, 122));
}

TEST_F (SlimStripTest, AStripOf436PixelsOrLessCollapsesEveryTile)
{
    for (const auto width : { 436, 300, 40 })
    {
        strip.setSize (width, 150);

        for (const auto& [title, x, w] : row())
        {
            EXPECT_EQ (x, 266) << width << " " << title;
            EXPECT_EQ (w, 0) << width << " " << title;
        }
    }

    strip.setSize (437, 150);
    EXPECT_EQ (strip.inputStage->getWidth(), 1) << "one pixel more gives the first tile one pixel";
}

TEST_F (SlimStripTest, AReorderedChainReordersTheTilesAndSlidesThemThere)
{
    processor->setOrder ({ 3, 0, 1, 2, 4 });
    strip.layOutStages (false);

    EXPECT_EQ (strip.laidOutOrder, (std::array<int, 5> { 3, 0, 1, 2, 4 }));
    EXPECT_EQ (row(), (Row { { "INPUT", 266, 166 }, { "3-BAND EQ", 438, 166 }, { "DE-ESSER", 610, 126 },
                             { "EXPANDER", 742, 126 }, { "COMPRESSOR", 874, 178 }, { "LIMITER", 1058, 126 },
                             { "OUTPUT", 1190, 60 } }));

    // Animated: the tiles start where they were and reach their places within 140 ms.
    processor->setOrder ({ 4, 3, 2, 1, 0 });
    strip.layOutStages (true);
    auto& animator = juce::Desktop::getInstance().getAnimator();
    auto& limiter = *strip.stages[VoiceProcessor::limiterStage];
    EXPECT_EQ (limiter.getX(), 1058);
    EXPECT_EQ (animator.getComponentDestination (&limiter), juce::Rectangle<int> (438, 14, 126, 122));

    EXPECT_TRUE (waitUntil ([&] { return ! animator.isAnimating(); }));

    EXPECT_EQ (row(), (Row { { "INPUT", 266, 166 }, { "LIMITER", 438, 126 }, { "3-BAND EQ", 570, 166 },
                             { "COMPRESSOR", 742, 178 }, { "EXPANDER", 926, 126 }, { "DE-ESSER", 1058, 126 },
                             { "OUTPUT", 1190, 60 } }));
}

TEST_F (SlimStripTest, KnobsStandOnTheirSlotsWithTheMeterColumnFreeAtTheRight)
{
    const auto knobsOf = [this] (const char* title)
    {
        std::vector<juce::Rectangle<int>> bounds;

        for (auto& k : tile (title).knobs)
        {
            EXPECT_EQ (k->slider.getBounds(), juce::Rectangle<int> (0, 5, 60, 60)) << title;
            bounds.push_back (k->getBounds());
        }

        return bounds;
    };

    using B = std::vector<juce::Rectangle<int>>;
    EXPECT_EQ (knobsOf ("INPUT"), (B { { 1, 35, 60, 75 }, { 53, 35, 60, 75 }, { 105, 35, 60, 75 } }));
    EXPECT_EQ (knobsOf ("COMPRESSOR"), (B { { 1, 35, 60, 75 }, { 53, 35, 60, 75 }, { 105, 35, 60, 75 } }));
    EXPECT_EQ (knobsOf ("DE-ESSER"), (B { { 1, 35, 60, 75 }, { 53, 35, 60, 75 } }));
    EXPECT_EQ (knobsOf ("OUTPUT"), (B { { 0, 35, 60, 75 } })) << "60 px instead of 68: the knob starts at 0";

    // A wider tile centres its knobs, leaving the meter's 12 px at the right.
    strip.setSize (1700, 150);
    EXPECT_EQ (knobsOf ("COMPRESSOR"), (B { { 20, 35, 60, 75 }, { 72, 35, 60, 75 }, { 124, 35, 60, 75 } }));
}

// A press on a knob's circle turns the knob; beside it, even inside the knob's box, it reaches the tile.
TEST_F (SlimStripTest, OnlyTheKnobsCircleTakesThePress)
{
    auto& trim = knob ("INPUT", "TRIM");
    const auto centre = trim.slider.getBounds().getCentre() + trim.getPosition();
    auto& input = tile ("INPUT");

    const struct
    {
        juce::Point<int> offset;
        bool onKnob;
    } cases[] { { { 0, 0 }, true }, { { 24, 0 }, true }, { { 0, -24 }, true }, { { 16, 16 }, true },
                { { 25, 0 }, false }, { { 18, 18 }, false }, { { 0, 30 }, false }, { { -29, -29 }, false } };

    for (const auto& c : cases)
    {
        auto* hit = input.getComponentAt (centre + c.offset);
        EXPECT_EQ (hit == &trim.slider, c.onKnob) << c.offset.toString();
        EXPECT_TRUE (hit == &trim.slider || hit == &input) << c.offset.toString();
    }
}

TEST_F (SlimStripTest, TheLedSwitchesOrSolosAndTheTitleOpens)
{
    std::vector<std::string> solos, opened;
    strip.onSolo = [&] (const char* id) { solos.emplace_back (id); };
    strip.onStageClick = [&] (const char* id) { opened.emplace_back (id); };

    auto& compressor = tile ("COMPRESSOR");
    auto& parameter = *processor->apvts.getParameter ("compressorOn");
    uitest::GestureRecorder gestures (parameter);

    uitest::SyntheticMouse mouse (compressor);

    // The LED zone's corners switch the stage, each press one gesture; outside it nothing switches.
    for (const auto& p : { juce::Point<float> (2, 4), juce::Point<float> (21, 23) })
        mouse.press (p);

    EXPECT_EQ (gestures.events, (uitest::Events { "begin", "value 0", "end", "begin", "value 1", "end" }));

    for (const auto& p : { juce::Point<float> (1, 10), juce::Point<float> (10, 24), juce::Point<float> (10, 3) })
        mouse.press (p);

    EXPECT_EQ (gestures.events.size(), 6u);
    EXPECT_TRUE (opened.empty());

    // The title zone runs from x 22 to 5 px before the right edge, y 2 to 23.
    for (const auto& p : { juce::Point<float> (22, 2), juce::Point<float> (172, 23), juce::Point<float> (90, 12) })
        mouse.press (p);

    for (const auto& p : { juce::Point<float> (173, 12), juce::Point<float> (90, 24), juce::Point<float> (90, 1),
                           juce::Point<float> (90, 80) })
        mouse.press (p);

    EXPECT_EQ (opened, (std::vector<std::string> (3, "compressorOn")));

    // Option on the LED solos through the strip and does not switch.
    mouse.setModifiers (juce::ModifierKeys::altModifier);
    mouse.press ({ 10, 10 });
    EXPECT_EQ (solos, std::vector<std::string> { "compressorOn" });
    EXPECT_EQ (gestures.events.size(), 6u);

    // With the strip's solo callback empty the press does nothing; a tile without one switches.
    strip.onSolo = nullptr;
    mouse.press ({ 10, 10 });
    EXPECT_EQ (gestures.events.size(), 6u);
    compressor.onSolo = nullptr;
    mouse.press ({ 10, 10 });
    EXPECT_EQ (gestures.events.size(), 9u);
}

TEST_F (SlimStripTest, TheReadoutsLedSwitchesTheLoudnessStageAndItsTitleOpensIt)
{
    std::vector<std::string> solos, opened;
    strip.onSolo = [&] (const char* id) { solos.emplace_back (id); };
    strip.onStageClick = [&] (const char* id) { opened.emplace_back (id); };

    uitest::GestureRecorder gestures (*processor->apvts.getParameter ("loudnessOn"));
    uitest::SyntheticMouse mouse (strip.readout);

    mouse.press ({ 37, 6 });
    mouse.press ({ 56, 25 });
    mouse.press ({ 36, 10 });
    EXPECT_EQ (gestures.events, (uitest::Events { "begin", "value 1", "end", "begin", "value 0", "end" }));

    // Title zone: x from 57 to below max(W - 20, 33) + 10 = 140, y 8 to 23.
    for (const auto& p : { juce::Point<float> (57, 8), juce::Point<float> (139, 23) })
        mouse.press (p);

    for (const auto& p : { juce::Point<float> (140, 12), juce::Point<float> (80, 7), juce::Point<float> (80, 60) })
        mouse.press (p);

    EXPECT_EQ (opened, (std::vector<std::string> (2, "loudnessOn")));

    mouse.setModifiers (juce::ModifierKeys::altModifier);
    mouse.press ({ 45, 15 });
    EXPECT_EQ (solos, std::vector<std::string> { "loudnessOn" });

    // Option-click on the readout's LED never switches, with or without a solo callback.
    strip.onSolo = nullptr;
    mouse.press ({ 45, 15 });
    EXPECT_EQ (gestures.events.size(), 6u);
}

TEST_F (SlimStripTest, DriveWorksOnlyWithAColourAndLevelOnlyWithoutTheLoudnessStage)
{
    auto& drive = knob ("INPUT", "DRIVE");
    auto& level = knob ("OUTPUT", "LEVEL");

    const struct
    {
        float colour, loudness;
        bool driveEnabled, levelEnabled;
    } cases[] { { 0.0f, 0.0f, false, true }, { 1.0f, 0.0f, true, true }, { 2.0f, 1.0f, true, false },
                { 0.0f, 1.0f, false, false } };

    for (const auto& c : cases)
    {
        set ("inputColour", c.colour);
        set ("loudnessOn", c.loudness);
        tick ({});
        EXPECT_EQ (drive.slider.isEnabled(), c.driveEnabled) << c.colour;
        EXPECT_EQ (level.slider.isEnabled(), c.levelEnabled) << c.loudness;
    }

    // A disabled knob does not glow, not even when its value changes.
    set ("inputColour", 0.0f);
    tick ({});
    set ("inputDrive", 80.0f);
    VoiceProcessor::MeterReadings loud;
    loud.afterInputPeak[0] = loud.afterInputPeak[1] = 0.9f;
    tick (loud);
    tick (loud);
    EXPECT_EQ (glowOf (drive), 0.0f);
}

// Each knob's glow after one 0.1 s tick from dark: 0.85 of its activity.
TEST_F (SlimStripTest, KnobsGlowWithWhatTheyControl)
{
    set ("inputColour", 1.0f);
    set ("inputDrive", 50.0f);

    for (int i = 0; i < 20; ++i) // the flash of the change dies away
        tick ({});

    VoiceProcessor::MeterReadings r;
    r.gainReduction[0] = 3.0f; // de-esser: full at 6 dB
    r.gainReduction[1] = 3.0f; // expander: full at 12 dB
    r.gainReduction[2] = 9.0f; // compressor: full at 6 dB
    r.gainReduction[3] = 9.0f; // the EQ shows none
    r.gainReduction[4] = 1.5f; // limiter: full at 3 dB
    r.clarifyCut = 2.0f;       // a quarter per dB
    r.afterInputPeak[0] = 0.1f;
    r.afterInputPeak[1] = 0.25f; // the larger: -12.04 dBFS, 18/24 of the way from -30 to -6
    tick (r);

    const auto driveLevel = (20.0f * std::log10 (0.25f) + 30.0f) / 24.0f * (0.4f + 0.6f * 0.5f);
    const std::map<std::string, float> expected {
        { "INPUT TRIM", 0.0f },        { "INPUT DRIVE", driveLevel }, { "INPUT CLARIFY", 0.5f },
        { "DE-ESSER FREQ", 0.5f },     { "DE-ESSER THRESH", 0.5f },   { "EXPANDER THRESH", 0.25f },
        { "EXPANDER RATIO", 0.25f },   { "COMPRESSOR THRESH", 1.0f }, { "COMPRESSOR RATIO", 1.0f },
        { "COMPRESSOR MAKEUP", 0.0f }, { "3-BAND EQ LOW", 0.0f },     { "3-BAND EQ MID", 0.0f },
        { "3-BAND EQ HIGH", 0.0f },    { "LIMITER THRESH", 0.5f },    { "LIMITER RELEASE", 0.0f },
        { "OUTPUT LEVEL", 0.0f },
    };

    std::map<std::string, float> glows;

    for (auto* t : strip.stagesInOrder (strip.laidOutOrder))
        for (auto& k : t->knobs)
            glows[std::string (t->title) + " " + k->getLabel().toStdString()] = glowOf (*k) / 0.85f;

    ASSERT_EQ (glows.size(), expected.size());

    for (const auto& [name, level] : expected)
        EXPECT_NEAR (glows[name], level, 1e-4f) << name;

    // Readings that are not numbers show no activity.
    VoiceProcessor::MeterReadings broken;
    std::fill (std::begin (broken.gainReduction), std::end (broken.gainReduction), notANumber);
    broken.clarifyCut = broken.afterInputPeak[0] = broken.afterInputPeak[1] = notANumber;

    for (int i = 0; i < 30; ++i)
        tick (broken);

    for (auto* t : strip.stagesInOrder (strip.laidOutOrder))
        for (auto& k : t->knobs)
            EXPECT_EQ (glowOf (*k), 0.0f) << t->title << " " << k->getLabel();

    EXPECT_EQ (tile ("COMPRESSOR").reductionDb, 0.0f);
}

TEST_F (SlimStripTest, AKnobWithoutActivityStillFlashesOnAChangeAndGlowsFullyWhileDragged)
{
    auto& makeup = knob ("COMPRESSOR", "MAKEUP");
    tick ({});
    EXPECT_EQ (glowOf (makeup), 0.0f);

    set ("compressorMakeup", 9.0f);
    tick ({});
    EXPECT_GT (glowOf (makeup), 0.5f);

    for (int i = 0; i < 20; ++i)
        tick ({});

    EXPECT_EQ (glowOf (makeup), 0.0f);

    makeup.slider.onDragStart();
    tick ({});
    EXPECT_EQ (glowOf (makeup), 1.0f);
    makeup.slider.onDragEnd();
}

TEST_F (SlimStripTest, ATileMeterHolds24DbAtMostAndFalls40DbASecond)
{
    auto& limiter = tile ("LIMITER");
    VoiceProcessor::MeterReadings r;

    r.gainReduction[4] = 30.0f;
    tick (r);
    EXPECT_EQ (limiter.reductionDb, 24.0f);

    r.gainReduction[4] = 0.0f;
    tick (r, 0.1f);
    EXPECT_FLOAT_EQ (limiter.reductionDb, 20.0f);

    r.gainReduction[4] = 17.0f; // under the falling value: the fall is slower
    tick (r, 0.05f);
    EXPECT_FLOAT_EQ (limiter.reductionDb, 18.0f);

    r.gainReduction[4] = 0.0f;
    tick (r, 0.1f);
    tick (r, 0.1f);
    tick (r, 0.1f);
    tick (r, 0.1f);
    tick (r, 0.1f);
    EXPECT_EQ (limiter.reductionDb, 0.0f) << "never below 0";
}

TEST_F (SlimStripTest, TheReadoutsColumnsFall24DbASecond)
{
    VoiceProcessor::MeterReadings r;
    r.outputPeak[0] = 1.0f;
    r.outputPeak[1] = 0.5f;
    tick (r);
    EXPECT_FLOAT_EQ (strip.readout.peakDb[0], 0.0f);
    EXPECT_NEAR (strip.readout.peakDb[1], -6.0206f, 1e-3f);

    tick ({}, 0.1f);
    EXPECT_NEAR (strip.readout.peakDb[0], -2.4f, 1e-4f);

    r.outputPeak[0] = notANumber;
    r.outputPeak[1] = 0.0f;
    tick (r, 0.1f);
    EXPECT_NEAR (strip.readout.peakDb[0], -4.8f, 1e-4f);
}

TEST_F (SlimStripTest, TheReadoutsTextsAreRebuiltEveryQuarterSecond)
{
    auto& readout = strip.readout;
    EXPECT_EQ (readout.shortTermText, "--.-");
    EXPECT_EQ (readout.truePeakText, "-inf");
    EXPECT_FALSE (readout.lit);

    set ("loudnessOn", 1.0f);
    VoiceProcessor::MeterReadings r;
    r.shortTermLufs = -16.04f;
    r.truePeakDb = -0.9f;
    r.ceilingDb = -1.0f;
    tick (r, 0.033f);
    EXPECT_TRUE (readout.lit);
    EXPECT_EQ (readout.shortTermText, "-16.0");
    EXPECT_EQ (readout.truePeakText, "-0.9");
    EXPECT_TRUE (readout.overCeiling) << "0.1 dB above the ceiling";

    r.shortTermLufs = -20.0f;
    r.truePeakDb = -3.0f;

    for (int i = 0; i < 7; ++i)
        tick (r, 0.033f);

    EXPECT_EQ (readout.shortTermText, "-16.0") << "0.231 s later";
    tick (r, 0.033f);
    EXPECT_EQ (readout.shortTermText, "-20.0");
    EXPECT_EQ (readout.truePeakText, "-3.0");
    EXPECT_FALSE (readout.overCeiling);

    // A ceiling that moves under a held peak changes the colour without a new peak.
    r.ceilingDb = -3.1f;
    tick (r, 0.25f);
    EXPECT_TRUE (readout.overCeiling);
    r.ceilingDb = -3.04f;
    tick (r, 0.25f);
    EXPECT_FALSE (readout.overCeiling) << "0.04 dB above is not over";
}

TEST (SlimReadout, TextsShowNoValueAtOrBelowMinus99OrForWhatIsNoNumber)
{
    const struct
    {
        float value;
        const char *shortTerm, *truePeak;
    } cases[] { { -100.0f, "--.-", "-inf" },
                { -99.0f, "--.-", "-inf" },
                { -98.9f, "-98.9", "-98.9" },
                { -16.04f, "-16.0", "-16.0" },
                { 0.0f, "0.0", "0.0" },
                { 1.26f, "1.3", "1.3" },
                { notANumber, "--.-", "-inf" },
                { std::numeric_limits<float>::infinity(), "--.-", "-inf" },
                { -std::numeric_limits<float>::infinity(), "--.-", "-inf" } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (Slim::Readout::shortTermTextFor (c.value), c.shortTerm) << c.value;
        EXPECT_EQ (Slim::Readout::truePeakTextFor (c.value), c.truePeak) << c.value;
    }
}

TEST_F (SlimStripTest, SetOpenStageOutlinesOneTileOrTheReadout)
{
    const auto outlined = [this]
    {
        std::vector<std::string> names;

        for (auto* t : strip.stagesInOrder (strip.laidOutOrder))
            if (t->open)
                names.emplace_back (t->title);

        if (strip.readout.open)
            names.emplace_back ("readout");

        return names;
    };

    // Compared as text, not as pointers.
    const juce::String compressor ("compressorOn");
    strip.setOpenStage (compressor.toRawUTF8());
    EXPECT_EQ (outlined(), std::vector<std::string> { "COMPRESSOR" });

    strip.setOpenStage ("loudnessOn");
    EXPECT_EQ (outlined(), std::vector<std::string> { "readout" });

    strip.setOpenStage ("outputOn");
    EXPECT_EQ (outlined(), std::vector<std::string> { "OUTPUT" });

    strip.setOpenStage ("bypass");
    EXPECT_TRUE (outlined().empty());

    strip.setOpenStage ("eqOn");
    strip.setOpenStage (nullptr);
    EXPECT_TRUE (outlined().empty());
}

TEST_F (SlimStripTest, APopUpHangsFromItsTileOrFromTheReadout)
{
    EXPECT_EQ (strip.anchorFor ("eqOn"), juce::Rectangle<int> (886, 14, 166, 122));
    EXPECT_EQ (strip.anchorFor ("outputOn"), juce::Rectangle<int> (1190, 14, 60, 122));
    EXPECT_EQ (strip.anchorFor ("loudnessOn"), strip.readout.getBounds());

    processor->setOrder ({ 3, 0, 1, 2, 4 });
    strip.layOutStages (false);
    EXPECT_EQ (strip.anchorFor ("eqOn"), juce::Rectangle<int> (438, 14, 166, 122));
}

// Flat fills of the strip: the window, the tile backdrop, the LEDs, the meters and the outline.
TEST_F (SlimStripTest, PaintsItsLedsMetersAndOutline)
{
    qvl::LookAndFeel lookAndFeel;
    strip.setLookAndFeel (&lookAndFeel);

    set ("loudnessOn", 1.0f);
    set ("expanderOn", 0.0f);
    VoiceProcessor::MeterReadings r;
    r.gainReduction[1] = 24.0f; // expander, switched off: its meter is veiled
    r.gainReduction[2] = 2.5f;  // compressor: the top three segments
    r.outputPeak[0] = 1.0f;     // left column up to the red top
    r.outputPeak[1] = 0.001f;   // right column: -60 dBFS, nothing lit
    tick (r);
    strip.setOpenStage ("compressorOn");

    const auto image = uitest::render (strip, 1420, 150);
    strip.setLookAndFeel (nullptr);
    uitest::writePng (image);

    EXPECT_TRUE (uitest::isFlatFill (image, { 0, 0, 1420, 7 }, colours::window));
    EXPECT_TRUE (uitest::isFlatFill (image, { 266, 140, 1140, 1 }, colours::frame));

    // LEDs: INPUT lit in its colour, EXPANDER off.
    EXPECT_TRUE (uitest::isFlatFill (image, { 266 + 9, 14 + 11, 6, 6 }, colours::input));
    EXPECT_TRUE (uitest::isFlatFill (image, { 570 + 9, 14 + 11, 6, 6 }, unlit));

    // Compressor meter (x 166..173 in the tile, segments 7.58 px apart from y 25): lit down to 2 dB.
    const auto meterX = 702 + 167;
    const auto segmentY = [] (int i) { return 14 + 25 + (int) std::ceil ((float) i * 91.0f / 12.0f) + 1; };
    EXPECT_TRUE (uitest::isFlatFill (image, { meterX, segmentY (0), 5, 2 }, colours::meterAmber));
    EXPECT_TRUE (uitest::isFlatFill (image, { meterX, segmentY (2), 5, 2 }, colours::meterAmber));
    EXPECT_TRUE (uitest::isFlatFill (image, { meterX, segmentY (3), 5, 2 }, unlit));

    // The expander's meter is full but veiled by the panel colour at alpha 0x73.
    const auto veiled = colours::meterAmber.interpolatedWith (colours::panel, 0x73 / 255.0f);
    EXPECT_TRUE (uitest::isFlatFill (image, { 570 + 115, segmentY (11), 5, 2 }, veiled, 3));

    // The open compressor tile is outlined in its colour.
    EXPECT_TRUE (uitest::isFlatFill (image, { 702, 60, 1, 40 }, colours::compressor, 3));
    EXPECT_TRUE (uitest::isFlatFill (image, { 570, 60, 1, 40 }, colours::panelEdge, 3)) << "the others are not";

    // Readout columns: left at x 10..18, right at 21..29; the red top from 0 dBFS, green at the bottom.
    EXPECT_TRUE (uitest::isFlatFill (image, { 1256 + 11, 14 + 10, 6, 2 }, colours::meterRed));
    EXPECT_TRUE (uitest::isFlatFill (image, { 1256 + 11, 14 + 110, 6, 2 }, colours::meterGreen));
    EXPECT_TRUE (uitest::isFlatFill (image, { 1256 + 22, 14 + 10, 6, 2 }, unlit));
    EXPECT_TRUE (uitest::isFlatFill (image, { 1256 + 22, 14 + 110, 6, 2 }, unlit));
    EXPECT_TRUE (uitest::isFlatFill (image, { 1256 + 44, 14 + 13, 6, 6 }, colours::output));
}

// What a person looks at: the strip with a voice running through the chain, at 1x and 2x.
TEST_F (SlimStripTest, PictureWithAVoiceRunning)
{
    set ("loudnessOn", 1.0f);
    set ("inputColour", 1.0f);
    set ("inputDrive", 60.0f);
    set ("compressorThreshold", -30.0f);
    set ("limiterThreshold", -14.0f);
    set ("eqOn", 0.0f);
    prepareAgain (*processor);
    processor->editorOpen = true;

    constexpr int blockSize = 528;
    auto voice = voiceLike (samplesIn (6.2, 48000.0), 48000.0, 7);
    scale (voice, 0.8f);
    run (*processor, both (voice), blockSize, afterEach ([this] (int block)
    {
        if (block % 3 == 2)
            tick (processor->takeMeterReadings(), 0.033f);
    }));

    processor->editorOpen = false;
    strip.setOpenStage ("compressorOn");

    EXPECT_TRUE (knob ("INPUT", "DRIVE").slider.isEnabled());
    EXPECT_FALSE (knob ("OUTPUT", "LEVEL").slider.isEnabled());
    EXPECT_NE (strip.readout.shortTermText, "--.-");
    EXPECT_GT (tile ("COMPRESSOR").reductionDb, 0.5f);

    qvl::LookAndFeel lookAndFeel;
    strip.setLookAndFeel (&lookAndFeel);
    // Where the editor puts the product word: ending 30 px before the left column's edge.
    const auto wordWidth = juce::roundToInt (pelk::fonts::brand (17.0f).withExtraKerningFactor (0.14f).getStringWidthFloat ("Tarvik")) + 2;
    strip.nameArea = { 224 - wordWidth, 8, wordWidth, 26 };
    const auto image = strip.createComponentSnapshot (strip.getLocalBounds(), true, 1.0f);
    const auto image2x = strip.createComponentSnapshot (strip.getLocalBounds(), true, 2.0f);
    strip.setLookAndFeel (nullptr);

    uitest::writePng (image, "SlimStrip");
    uitest::writePng (image2x, "SlimStrip@2x");
}
} // namespace
