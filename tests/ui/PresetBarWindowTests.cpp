#include "GuiHarness.h"
#include "PresetSupport.h"
#include "support/TestProcessor.h"

#include "kit/LookAndFeel.h"
#include "kit/Palettes.h"

#include <gtest/gtest.h>

using namespace presettest;

namespace
{
const juce::Colour ground = qvl::style::colours::panel;

// The bar on a panel-coloured strip, with the look-and-feel the editors give their content.
struct Strip : juce::Component
{
    explicit Strip (const BuildConstants& build, bool arrows = true)
        : processor (makeProcessor (build)), bar (*processor)
    {
        setLookAndFeel (&lookAndFeel);
        addAndMakeVisible (bar);
        bar.showArrows = arrows;
    }

    ~Strip() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (ground); }
    void resized() override { bar.setBounds (getLocalBounds().reduced (8, 0)); }

    qvl::LookAndFeel lookAndFeel;
    std::unique_ptr<VoiceProcessor> processor;
    PresetBar bar;
};

// The desktop component the bar's menu or dialog opened, other than the window given.
juce::Component* newestOtherWindow (const juce::Component& except)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != &except && c->isShowing())
            return c;

    return nullptr;
}

juce::StringArray buttonTexts (const juce::AlertWindow& alert)
{
    juce::StringArray texts;

    for (auto* child : alert.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            texts.add (b->getButtonText());

    return texts;
}

juce::AlertWindow* modalAlert()
{
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

// The alert window the bar has opened, once it is up.
juce::AlertWindow* openAlert()
{
    waitUntil ([] { return modalAlert() != nullptr; });
    return modalAlert();
}
} // namespace

TEST (PresetBarPicture, TheBarAsTheEditorsShowIt)
{
    Strip strip (Builds::application);
    strip.bar.loadIndex (1);
    setPlain (*strip.processor, "inputTrim", 3.0f);
    strip.bar.timerCallback();
    ASSERT_EQ (shownName (strip.bar), "PODCAST WARM MALE *");

    const auto image = uitest::render (strip, 356, 40);
    uitest::writePng (image, "PresetBar.application");
    uitest::writePng (uitest::render (strip, 356, 40, 2.0f), "PresetBar.application@2x");

    // The bar paints nothing of its own; the arrows and save button show no background at rest.
    const auto nameFill = ground.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 10));
    EXPECT_TRUE (uitest::isFlatFill (image, { 0, 0, 356, 6 }, ground));
    EXPECT_TRUE (uitest::isFlatFill (image, { 13, 9, 5, 22 }, nameFill)) << "the name button's face left of the chevron";
    EXPECT_TRUE (uitest::isFlatFill (image, { 8 + 252, 9, 4, 22 }, ground)) << "the gap before the arrows";
    EXPECT_TRUE (uitest::isFlatFill (image, { 8 + 256 + 3, 9, 6, 6 }, ground)) << "an arrow at rest";

    // Something is drawn in each button: the text, the chevrons, the disk.
    for (const auto& name : { "Presets", "Previous", "Next", "Save" })
    {
        const auto area = button (strip.bar, name).getBounds().translated (8, 0);
        EXPECT_GT (uitest::countPixelsNotMatching (image, area, ground, 8), 10) << name;
    }

    // Hovered, the name button's face doubles and the arrow shows its background.
    button (strip.bar, "Presets").setState (juce::Button::buttonOver);
    button (strip.bar, "Next").setState (juce::Button::buttonDown);
    const auto hovered = uitest::render (strip, 356, 40);
    uitest::writePng (hovered, "PresetBar.hovered");
    EXPECT_TRUE (uitest::isFlatFill (hovered, { 13, 9, 5, 22 }, nameFill.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 10))));
    // A pressed button counts as one the mouse is over.
    EXPECT_TRUE (uitest::isFlatFill (hovered, { 8 + 282 + 5, 7 + 5, 3, 3 },
                                     ground.overlaidWith (qvl::style::colours::muted.withAlpha ((juce::uint8) 71))));
}

TEST (PresetBarPicture, APluginsBarHasNoArrows)
{
    Strip strip (Builds::compressor, false);
    strip.setSize (228, 40);
    strip.bar.resized();
    strip.bar.loadIndex (3);

    const auto image = uitest::render (strip, 228, 40);
    uitest::writePng (image, "PresetBar.plugin");
    uitest::writePng (uitest::render (strip, 228, 40, 2.0f), "PresetBar.plugin@2x");

    EXPECT_FALSE (button (strip.bar, "Next").isVisible());
    EXPECT_EQ (button (strip.bar, "Presets").getBounds(), juce::Rectangle<int> (0, 7, 176, 26));
}

TEST (PresetBarPicture, TheMenusAsTheyOpen)
{
    const struct
    {
        const BuildConstants* build;
        const char* picture;
    } cases[] = { { &Builds::application, "PresetBar.menu.application" }, { &Builds::compressor, "PresetBar.menu.compressor" } };

    for (const auto& c : cases)
    {
        Strip strip (*c.build);
        writeText (folder (*c.build), "My Morning Read", presetText ({}));
        writeText (folder (*c.build), "Take #2", presetText ({}));
        strip.bar.refreshName (true);
        strip.bar.loadIndex (strip.processor->presets.size() + 1);

        uitest::DesktopWindow window (strip, { 60, 40, 356, 40 }, 0);
        // A menu closes itself when none of the program's windows has the keyboard.
        strip.setWantsKeyboardFocus (true);
        strip.grabKeyboardFocus();
        ASSERT_TRUE (waitUntil ([&] { return juce::Process::isForegroundProcess() && strip.hasKeyboardFocus (true); }))
            << "the window never had the keyboard";
        button (strip.bar, "Presets").onClick();

        juce::Component::SafePointer<juce::Component> menu;
        waitUntil ([&] { return (menu = newestOtherWindow (strip)) != nullptr; });
        ASSERT_NE (menu, nullptr) << c.picture;
        const auto image = menu->createComponentSnapshot (menu->getLocalBounds());
        uitest::writePng (image, c.picture);

        // Below the name button, and tall enough for every line.
        EXPECT_GE (menu->getScreenY(), 40 + 7) << c.picture;
        EXPECT_GT (image.getHeight(), 200) << c.picture;

        juce::PopupMenu::dismissAllActiveMenus();
        deliverMessages();
        EXPECT_EQ (strip.processor->apvts.state.getProperty ("userPreset").toString(), "My Morning Read");
    }
}

// The name entry, the question and the warning as JUCE alert windows, answered as a user would.
TEST (PresetBarPicture, TheDialogsAreAlertWindows)
{
    auto strip = std::make_unique<Strip> (Builds::application);
    auto window = std::make_unique<uitest::DesktopWindow> (*strip, juce::Rectangle<int> { 60, 40, 356, 40 }, 0);
    auto& bar = strip->bar;

    bar.askToSave ("Draft");
    auto* alert = openAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Save Preset");
    EXPECT_EQ (buttonTexts (*alert), juce::StringArray ("Save", "Cancel"));
    auto* editor = alert->getTextEditor ("name");
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "Draft");
    EXPECT_EQ (editor->getHighlightedRegion(), juce::Range<int> (0, 5)) << "the offered name is selected, to type over";
    EXPECT_TRUE (editor->hasKeyboardFocus (false)) << "what the user types goes into the name field";
    uitest::writePng (alert->createComponentSnapshot (alert->getLocalBounds()), "PresetBar.dialog.save");

    editor->setText ("  Typed  ");
    alert->exitModalState (1);
    deliverMessages();
    EXPECT_TRUE (folder (Builds::application).getChildFile ("Typed.vppreset").existsAsFile());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    // Cancel saves nothing; a second name dialog replaces the first, whose end changes nothing.
    bar.askToSave ("First");
    alert = openAlert();
    ASSERT_NE (alert, nullptr);
    alert->exitModalState (0);
    deliverMessages();
    EXPECT_FALSE (folder (Builds::application).getChildFile ("First.vppreset").exists());

    bar.askToSave ("Replaced");
    ASSERT_NE (openAlert(), nullptr);
    bar.askToSave ("Second");
    deliverMessages();
    alert = openAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getTextEditor ("name")->getText(), "Second");
    alert->exitModalState (1);
    deliverMessages();
    EXPECT_TRUE (folder (Builds::application).getChildFile ("Second.vppreset").existsAsFile());
    EXPECT_FALSE (folder (Builds::application).getChildFile ("Replaced.vppreset").exists());

    // Saving over a name asks with a question box; yes replaces.
    bar.askToSave ("Second");
    openAlert()->exitModalState (1);
    // The question follows once the name dialog has gone.
    waitUntil ([] { return modalAlert() != nullptr && modalAlert()->getName() == "Replace Preset"; });
    auto* question = modalAlert();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Replace Preset");
    EXPECT_EQ (buttonTexts (*question), juce::StringArray ("Replace", "Cancel"));
    uitest::writePng (question->createComponentSnapshot (question->getLocalBounds()), "PresetBar.dialog.replace");
    question->exitModalState (1);
    deliverMessages();
    EXPECT_EQ (bar.suggestedName(), "Second");

    // A failure is told in a warning box with one button.
    const auto blocked = folder (Builds::application).getChildFile ("Blocked.vppreset");
    blocked.getChildFile ("inside").createDirectory();
    bar.saveAs ("Blocked");
    auto* warning = openAlert();
    ASSERT_NE (warning, nullptr);
    EXPECT_EQ (warning->getName(), "Could Not Save");
    EXPECT_EQ (buttonTexts (*warning), juce::StringArray ("OK"));
    uitest::writePng (warning->createComponentSnapshot (warning->getLocalBounds()), "PresetBar.dialog.warning");
    warning->exitModalState (1);
    deliverMessages();

    // The bar goes while its name dialog is open: the dialog goes with it, and nothing is saved.
    bar.askToSave ("Orphan");
    ASSERT_NE (openAlert(), nullptr);
    window.reset();
    strip.reset();
    deliverMessages();
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_FALSE (folder (Builds::application).getChildFile ("Orphan.vppreset").exists());
}
