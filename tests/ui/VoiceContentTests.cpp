#include "VoiceEditorSupport.h"

#include "SyntheticMouse.h"
#include "kit/Palettes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
using Bounds = std::map<std::string, juce::Rectangle<int>>;

std::string describe (const Bounds& bounds)
{
    std::string text;

    for (const auto& [name, r] : bounds)
        text += "  " + name + " " + r.toString().toStdString() + "\n";

    return text;
}

// A headless content of its own, at its natural size, without an editor around it.
struct ContentOnly
{
    std::unique_ptr<VoiceProcessor> processor = makeProcessor (Builds::application, 48000.0, 512);
    std::unique_ptr<VoiceContent> content = std::make_unique<VoiceContent> (*processor);

    ~ContentOnly() { content.reset(); }
};

void altClick (juce::Component& led)
{
    uitest::SyntheticMouse mouse (led, juce::ModifierKeys::altModifier);
    mouse.click();
}
} // namespace

// The full view at its natural size with the default order: header, card, row, band, bottom row
// and every panel (its body plus the room it keeps for its shadow).
TEST (VoiceContent, FullViewLaysOutAsDrawn)
{
    ContentOnly c;
    auto& content = *c.content;
    ASSERT_EQ (content.getWidth(), 1488);
    ASSERT_EQ (content.getHeight(), 632);

    const Bounds expected {
        { "header", { 10, 0, 1468, 58 } },        { "presetBar", { 579, 15, 330, 28 } },
        { "bypass", { 1352, 15, 78, 28 } },       { "card", { 10, 58, 1468, 536 } },
        { "row", { 22, 70, 1444, 512 } },         { "stageZone", { 216, 64, 952, 524 } },
        { "helpStrip", { 20, 600, 1220, 24 } },   { "full", { 1250, 600, 52, 24 } },
        { "slim", { 1302, 600, 52, 24 } },        { "stage", { 1354, 600, 52, 24 } },
        { "zoom", { 1412, 600, 56, 24 } },        { "1 input", { 16, 64, 196, 524 } },
        { "2 deEsser", { 216, 64, 168, 524 } },   { "3 expander", { 388, 64, 168, 524 } },
        { "4 compressor", { 560, 64, 168, 524 } }, { "5 eq", { 732, 64, 264, 524 } },
        { "6 limiter", { 1000, 64, 168, 524 } },  { "7 output", { 1172, 64, 300, 524 } },
    };

    const Bounds actual {
        { "header", content.getHeaderArea() },
        { "presetBar", content.getPresetBar().getBounds() },
        { "bypass", content.getBypassButton().getBounds() },
        { "card", content.getPanelArea() },
        { "row", content.getPanelRow() },
        { "stageZone", content.getStageZone() },
        { "helpStrip", content.getInfoStrip().getBounds() },
        { "full", content.getFullButton().getBounds() },
        { "slim", content.getSlimButton().getBounds() },
        { "stage", content.getStageButton().getBounds() },
        { "zoom", content.getZoomButton().getBounds() },
        { "1 input", content.panelFor ("inputOn")->getBounds() },
        { "2 deEsser", content.panelFor ("deEsserOn")->getBounds() },
        { "3 expander", content.panelFor ("expanderOn")->getBounds() },
        { "4 compressor", content.panelFor ("compressorOn")->getBounds() },
        { "5 eq", content.panelFor ("eqOn")->getBounds() },
        { "6 limiter", content.panelFor ("limiterOn")->getBounds() },
        { "7 output", content.panelFor ("outputOn")->getBounds() },
    };

    EXPECT_EQ (actual, expected) << "actual:\n" << describe (actual) << "expected:\n" << describe (expected);

    // The room for shadows: above every panel, beside the two fixed ones only.
    for (const auto* id : VoiceContent::stageSwitches())
    {
        const auto& panel = *content.panelFor (id);
        const auto fixed = juce::String (id) == "inputOn" || juce::String (id) == "outputOn" || juce::String (id) == "loudnessOn";
        EXPECT_EQ (panel.getTopMargin(), 6) << id;
        EXPECT_EQ (panel.getSideMargin(), fixed ? 6 : 0) << id;
        EXPECT_EQ (panel.isMovable(), ! fixed) << id;
    }
}

// The card, the band behind the movable panels (seen in the gaps between them) and the window
// colour around them.
TEST (VoiceContent, PaintsTheCardAndTheStageBand)
{
    ContentOnly c;
    const auto image = c.content->createComponentSnapshot (c.content->getLocalBounds(), true, 1.0f);

    const juce::Colour band (0xff292a30);

    for (const auto gapX : { 384, 556, 728, 996 })
    {
        EXPECT_TRUE (uitest::isFlatFill (image, { gapX, 68, 4, 516 }, band)) << "gap at " << gapX;
        EXPECT_TRUE (uitest::isFlatFill (image, { gapX, 64, 4, 4 }, qvl::style::colours::frame)) << "above the band at " << gapX;
        EXPECT_TRUE (uitest::isFlatFill (image, { gapX, 584, 4, 4 }, qvl::style::colours::frame)) << "below the band at " << gapX;
    }

    EXPECT_TRUE (uitest::isFlatFill (image, { 12, 70, 3, 500 }, qvl::style::colours::frame));
    EXPECT_TRUE (uitest::isFlatFill (image, { 0, 0, 10, 632 }, qvl::style::colours::window));
    EXPECT_TRUE (uitest::isFlatFill (image, { 10, 595, 1468, 5 }, qvl::style::colours::window));
    EXPECT_TRUE (uitest::hasColourAt (image, 10, 300, juce::Colour (0xff2c2e34)));
    uitest::writePng (image);
}

// An order with the EQ first puts the wide panel right after INPUT; the rest follow it and
// OUTPUT stays where it was.
TEST (VoiceContent, AnOrderChangeSlidesThePanelsToTheirSlots)
{
    ContentOnly c;
    auto& content = *c.content;

    c.processor->setOrder ({ 3, 0, 1, 2, 4 });
    content.tick();

    const std::map<const char*, int> bodyX { { "eqOn", 216 }, { "deEsserOn", 484 }, { "expanderOn", 656 },
                                             { "compressorOn", 828 }, { "limiterOn", 1000 } };

    for (const auto& [id, x] : bodyX)
        EXPECT_EQ (voicetest::destinationOf (*content.panelFor (id)).getX(), x) << id;

    ASSERT_TRUE (voicetest::settle());

    for (const auto& [id, x] : bodyX)
        EXPECT_EQ (content.panelFor (id)->getBounds(), juce::Rectangle<int> (x, 64, juce::String (id) == "eqOn" ? 264 : 168, 524)) << id;

    EXPECT_EQ (content.panelFor ("outputOn")->getBounds(), juce::Rectangle<int> (1172, 64, 300, 524));
    EXPECT_EQ (content.getLaidOutOrder(), (std::array<int, 5> { 3, 0, 1, 2, 4 }));
}

TEST (VoiceContent, FindsThePanelOfEachSwitch)
{
    ContentOnly c;
    auto& content = *c.content;

    const std::pair<const char*, const char*> cases[] {
        { "inputOn", "Input" },   { "deEsserOn", "De-Esser" }, { "expanderOn", "Expander" }, { "compressorOn", "Compressor" },
        { "eqOn", "3-Band EQ" },  { "limiterOn", "Limiter" },  { "outputOn", "Output" },     { "loudnessOn", "Output" },
    };

    for (const auto& [id, name] : cases)
    {
        ASSERT_NE (content.panelFor (id), nullptr) << id;
        EXPECT_EQ (content.panelFor (id)->getStageName(), name) << id;
    }

    // Compared as text, not as the table's pointers.
    const std::string copy = "eqOn";
    EXPECT_EQ (content.panelFor (copy.c_str()), content.panelFor ("eqOn"));

    for (const auto* unknown : { "bypass", "", "eq", "loudness", "EQON" })
        EXPECT_EQ (content.panelFor (unknown), nullptr) << unknown;

    EXPECT_EQ (content.panelFor (nullptr), nullptr);
}

// The LED of a panel solos its own stage, whichever slot the panel sits in.
TEST (VoiceContent, AltClickOnTheEqLedSolosTheEqWhereverItSits)
{
    for (const auto order : { std::array<int, 5> { 0, 1, 2, 3, 4 }, std::array<int, 5> { 3, 0, 1, 2, 4 },
                              std::array<int, 5> { 4, 2, 1, 0, 3 } })
    {
        ContentOnly c;
        c.processor->setOrder (order);
        c.content->tick();

        altClick (c.content->panelFor ("eqOn")->led);

        for (const auto* id : VoiceContent::stageSwitches())
            EXPECT_EQ (c.processor->apvts.getRawParameterValue (id)->load() > 0.5f, juce::String (id) == "eqOn") << id;
    }
}

// BYPASS follows the parameter when the host changes it, and a click changes the parameter.
TEST (VoiceContent, BypassFollowsTheParameterBothWays)
{
    ContentOnly c;
    auto& bypass = c.content->getBypassButton();
    auto* parameter = c.processor->apvts.getParameter ("bypass");

    EXPECT_FALSE (bypass.getToggleState());

    parameter->setValueNotifyingHost (1.0f);
    deliverMessages();   // the attachment hears of a change on the message loop
    EXPECT_TRUE (bypass.getToggleState());

    uitest::SyntheticMouse (bypass).click();
    EXPECT_FALSE (bypass.getToggleState());
    EXPECT_EQ (parameter->getValue(), 0.0f);

    uitest::SyntheticMouse (bypass).click();
    EXPECT_EQ (parameter->getValue(), 1.0f);
}

// Closing the editor with the stage view and the slim view up leaves no editor marked open.
TEST (VoiceContent, DestroyingTheEditorClearsEditorOpen)
{
    voicetest::Opened opened;
    EXPECT_TRUE (opened.processor->editorOpen.load());

    opened.content().getStageButton().triggerClick();
    deliverMessages();
    EXPECT_TRUE (opened.content().isStageViewOpen());
    opened.content().setView (VoiceContent::View::slim);

    opened.editor.reset();
    EXPECT_FALSE (opened.processor->editorOpen.load());
}

// Too small a content shrinks pieces to nothing, never to a negative size.
TEST (VoiceContent, LayoutNeverGoesNegative)
{
    ContentOnly c;
    auto& content = *c.content;

    for (const auto& size : { juce::Point<int> { 0, 0 }, { 30, 20 }, { 200, 60 }, { 700, 300 } })
    {
        for (const auto view : { VoiceContent::View::full, VoiceContent::View::slim })
        {
            content.setView (view);
            content.setSize (size.x, size.y);
            SCOPED_TRACE (size.toString() + (view == VoiceContent::View::slim ? " slim" : " full"));

            for (auto* child : content.getChildren())
                EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0) << child->getName() << " " << child->getBounds().toString();

            for (const auto& area : { content.getHeaderArea(), content.getPanelArea(), content.getPanelRow(), content.getStageZone() })
                EXPECT_TRUE (area.getWidth() >= 0 && area.getHeight() >= 0) << area.toString();

            content.createComponentSnapshot (content.getLocalBounds().withSize (juce::jmax (1, size.x), juce::jmax (1, size.y)), true, 1.0f);
        }
    }
}
