#include "components/LoudnessStrip.h"
#include "components/StagePanel.h"
#include "hosting/HostedValues.h"
#include "hosting/HostedWindow.h"
#include "kit/ChoiceButtons.h"
#include "panels/LimiterPanel.h"
#include "plugin/PartContent.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// A user's journey through each plug-in in each format, in JUCE's own host while audio runs: the
// editor opens in a real window; a real drag or click on one of its controls reaches the host as
// one gesture, ending at the value the plug-in then holds; a program the host chooses shows in the
// editor's preset bar on its next refresh.
namespace
{
using namespace HostSupport;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Where the editor window opens on the screen, and where the pointer waits, outside it, so that
// nothing in the editor is drawn as hovered.
const juce::Point<int> windowPlace { 20, 20 };
const juce::Point<int> pointerRest { 4, 4 };

// What the host hears of its parameters, in order, from whichever thread tells it (JUCE's LV2
// host hears values in its audio callback).
class HostHears : private juce::AudioProcessorParameter::Listener
{
public:
    enum Kind
    {
        gestureBegins,
        valueChanges,
        gestureEnds
    };

    struct Event
    {
        Kind kind;
        float value;
    };

    explicit HostHears (juce::AudioProcessor& host) : parameters (host.getParameters())
    {
        for (auto* parameter : parameters)
            parameter->addListener (this);
    }

    ~HostHears() override
    {
        for (auto* parameter : parameters)
            parameter->removeListener (this);
    }

    std::vector<Event> of (const juce::AudioProcessorParameter& parameter) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        std::vector<Event> found;

        for (const auto& [index, event] : events)
            if (index == parameter.getParameterIndex())
                found.push_back (event);

        return found;
    }

private:
    void parameterValueChanged (int index, float value) override { add (index, { valueChanges, value }); }
    void parameterGestureChanged (int index, bool starting) override { add (index, { starting ? gestureBegins : gestureEnds, 0.0f }); }

    void add (int index, Event event)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        events.emplace_back (index, event);
    }

    const juce::Array<juce::AudioProcessorParameter*> parameters;
    mutable std::mutex mutex;
    std::vector<std::pair<int, Event>> events;
};

std::string describe (const std::vector<HostHears::Event>& events)
{
    std::string text;

    for (const auto& event : events)
        text += event.kind == HostHears::gestureBegins ? "begin " : event.kind == HostHears::gestureEnds ? "end " : "value ";

    return text;
}

// The slider of the knob bound to the parameter: it carries the parameter's name as its title.
juce::Component* knobFor (juce::Component& root, const juce::String& title)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (&root); slider != nullptr && slider->getTitle() == title)
        return slider;

    for (auto* child : root.getChildren())
        if (auto* found = knobFor (*child, title))
            return found;

    return nullptr;
}

// The segment of a choice that is not lit: a click on it changes the value.
juce::Component* unlitSegmentOf (qvl::ChoiceButtons& choice)
{
    for (auto* button : choice.buttons)
        if (! button->getToggleState())
            return button;

    return nullptr;
}

// The control each plug-in's journey uses, found in an editor's content laid out as the plug-in
// lays out its own: a knob is dragged, an LED switch or a choice clicked.
struct Journey
{
    const char* parameterId;
    bool drag;
    std::function<juce::Component* (PartContent&, const juce::String& parameterName)> control;
};

const Journey& journeyOf (const Deliverable& deliverable)
{
    const auto knob = [] (PartContent& content, const juce::String& name) { return knobFor (content, name); };

    static const std::map<std::string, Journey> journeys {
        { "EQ", { "eqMidGain", true, knob } },
        { "DeEsser", { "deEsserThreshold", true, knob } },
        { "Limiter", { "limiterKnee", false, [] (PartContent& content, const juce::String&) -> juce::Component*
                       {
                           auto* panel = dynamic_cast<LimiterPanel*> (content.getPanel());
                           return panel != nullptr ? unlitSegmentOf (panel->kneeButtons) : nullptr;
                       } } },
        { "Input", { "inputTrim", true, knob } },
        { "Compressor", { "compressorRatio", true, knob } },
        { "Expander", { "expanderOn", false, [] (PartContent& content, const juce::String&) -> juce::Component*
                        {
                            return content.getPanel() != nullptr ? &content.getPanel()->led : nullptr;
                        } } },
        { "Loudness", { "loudnessCeiling", false, [] (PartContent& content, const juce::String&) -> juce::Component*
                        {
                            auto* strip = content.getLoudnessStrip();
                            return strip != nullptr ? unlitSegmentOf (strip->ceilingButtons) : nullptr;
                        } } },
    };

    return journeys.at (deliverable.label);
}

// The button of the preset bar that shows the program's name.
PresetBar::NameButton* presetNameOf (PartContent& content)
{
    for (auto* child : content.getPresetBar().getChildren())
        if (auto* name = dynamic_cast<PresetBar::NameButton*> (child))
            return name;

    return nullptr;
}

class HostedJourney : public HostedValuesTest
{
protected:
    TemporaryHome home;    // the plug-ins store their zoom there: every editor opens at 100 %
};

TEST_P (HostedJourney, AControlReachesTheHostAsOneGestureAndAHostsProgramShowsInThePresetBar)
{
    const auto& journey = journeyOf (deliverable());
    // JUCE's LV2 host makes the plug-in afresh when it prepares: first of all.
    instance->prepareToPlay (sampleRate, blockSize);

    // The same build in process: what the programs set, and its editor's layout.
    VoiceProcessor reference { deliverable().build };
    const auto hosted = ownParameters (reference);
    const auto hostProgramNamed = [&] (const juce::String& name)
    {
        for (int i = 0; i < instance->getNumPrograms(); ++i)
            if (instance->getProgramName (i) == name)
                return i;

        return -1;
    };

    constexpr int program = 1;
    const auto programName = reference.getProgramName (program);
    const auto hostProgram = hostProgramNamed (programName);
    const auto hostDefault = hostProgramNamed (reference.getProgramName (0));
    ASSERT_GE (hostProgram, 0) << programName;
    ASSERT_GE (hostDefault, 0);

    juce::AudioProcessorParameter* target = nullptr;

    for (auto* parameter : hosted)
        if (pluginIdFor (hostedId (*parameter)) == journey.parameterId)
            target = parameter;

    ASSERT_NE (target, nullptr) << journey.parameterId;
    const auto& targetInProcess = inProcess (reference, *target);

    const AudioThread audio (*instance, blockSize);
    ASSERT_TRUE (xdotool ({ "mousemove", juce::String (pointerRest.x), juce::String (pointerRest.y) }));

    // The host chooses a program; the plug-in loads it, and the host reads the values it holds.
    // What the load set off, the plug-in tells within a few turns of the host's loop and its next
    // blocks.
    const auto choose = [&] (int hostIndex, const juce::String& name)
    {
        instance->setCurrentProgram (hostIndex);
        EXPECT_TRUE (waitUntil ([&]
        {
            const auto state = pluginStateOf (*instance);
            return state.has_value() && state->presetName == name && hostReadsThePluginsValues (reference, hosted);
        })) << name << ": " << hostReadsThePluginsValues (reference, hosted).message();

        const TimerTicks turns (20);
        const auto blocks = audio.blocksRun() + 3;
        EXPECT_TRUE (waitUntil ([&] { return turns.count >= 3 && audio.blocksRun() >= blocks; }));
    };

    // The journey starts in a program of the plug-in's, which the host chose before the editor opened.
    reference.setCurrentProgram (program);
    choose (hostProgram, programName);

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (windowPlace);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    const WindowPicture picture (*editor);
    editor->setVisible (true);

    const auto width = deliverable().build.contentWidth;
    ASSERT_TRUE (waitUntil ([&] { return editor->getWidth() == width && editor->getHeight() == PartContent::naturalHeight; }));

    // JUCE's LV2 host frames the plug-in's window twice over (XEmbed within XEmbed), and the inner
    // frame learns the window's size only from configure events; those sent before it asked for
    // them are lost, and the frame stays 1 x 1. A resize has the host give the plug-in its size
    // again, which the frame then hears; on a loaded machine the frame may ask later still, so the
    // size is given again while the window shows nothing of the plug-in.
    const auto giveTheSizeAgain = [&]
    {
        if (format() == Format::lv2)
        {
            editor->setSize (width, PartContent::naturalHeight + 1);
            editor->setSize (width, PartContent::naturalHeight);
        }
    };

    giveTheSizeAgain();

    // The editor's layout, from a content of the same build in the same program at the same size
    // (the plug-in opens at 100 % in a fresh home).
    PartContent layout (reference);
    auto* control = journey.control (layout, targetInProcess.getName (64));
    ASSERT_NE (control, nullptr);
    const auto pressAt = editor->getScreenPosition() + layout.getLocalArea (control, control->getLocalBounds()).getCentre();
    auto* nameButton = presetNameOf (layout);
    ASSERT_NE (nameButton, nullptr);
    const auto nameArea = layout.getLocalArea (nameButton, nameButton->getLocalBounds());

    // What the preset bar shows for a program, from the same build in process: there its name is
    // read, and its picture is the one the hosted editor's bar must show, pixel for pixel (the same
    // code draws both with the same fonts; no stored picture is compared).
    const auto barShowing = [&] (int programIndex)
    {
        reference.setCurrentProgram (programIndex);
        layout.getPresetBar().refreshName (false);
        EXPECT_EQ (nameButton->text, reference.getProgramName (programIndex).toUpperCase());
        return layout.createComponentSnapshot (nameArea, true, 1.0f);
    };

    const auto defaultShown = barShowing (0);
    const auto programShown = barShowing (program);
    ASSERT_FALSE (samePixels (defaultShown, programShown));

    // The plug-in's window maps and paints in its own time; it opens on the program.
    int looks = 0;
    const auto opened = waitUntil ([&]
    {
        if (samePixels (picture.grab (nameArea), programShown))
            return true;

        if (++looks % 100 == 0)
            giveTheSizeAgain();

        return false;
    });

    if (! opened)
    {
        ADD_FAILURE() << "the editor never showed the program in its preset bar";
        writePicture (picture.take(), juce::String ("Journey.") + deliverable().label + "." + nameOf (format()) + ".unopened");
        closeEditor (editor);
        return;
    }

    // The host chooses "Default", then the program again: each shows on the bar's next refresh.
    choose (hostDefault, reference.getProgramName (0));
    EXPECT_TRUE (waitUntil ([&] { return samePixels (picture.grab (nameArea), defaultShown); }))
        << "the preset bar does not show \"" << reference.getProgramName (0) << "\" that the host chose";

    choose (hostProgram, programName);
    EXPECT_TRUE (waitUntil ([&] { return samePixels (picture.grab (nameArea), programShown); }))
        << "the preset bar does not show \"" << programName << "\" that the host chose";

    // The drag or click, as a user's hand makes it.
    const auto startPlain = targetInProcess.convertFrom0to1 (targetInProcess.getValue());
    const auto startNormalised = targetInProcess.getValue();
    const auto upwards = startNormalised < 0.5f;
    const auto otherBefore = valuesOf (hosted);

    {
        const HostHears heard (*instance);
        juce::StringArray input { "mousemove", juce::String (pressAt.x), juce::String (pressAt.y) };

        if (journey.drag)
        {
            input.addArray ({ "mousedown", "1" });

            for (int step = 1; step <= 4; ++step)
                input.addArray ({ "mousemove", juce::String (pressAt.x), juce::String (pressAt.y + (upwards ? -10 : 10) * step) });

            input.addArray ({ "mouseup", "1" });
        }
        else
        {
            input.addArray ({ "click", "1" });
        }

        input.addArray ({ "mousemove", juce::String (pointerRest.x), juce::String (pointerRest.y) });
        ASSERT_TRUE (xdotool (input));

        // JUCE's VST3 host hears the gesture end; JUCE's LV2 host hears values only, in the
        // plug-in's next blocks, until it reads what the plug-in holds.
        const auto arrived = [&]
        {
            const auto events = heard.of (*target);

            if (format() == Format::vst3 && (events.empty() || events.back().kind != HostHears::gestureEnds))
                return false;

            const auto state = pluginStateOf (*instance);
            return state.has_value() && state->plainValues.count (journey.parameterId) > 0
                   && ! near (state->plainValues.at (journey.parameterId), startPlain)
                   && hostReadsThePluginsValues (reference, hosted);
        };

        EXPECT_TRUE (waitUntil (arrived)) << describe (heard.of (*target)) << hostReadsThePluginsValues (reference, hosted).message();

        // Anything more the plug-in tells comes within a few turns of the host's loop and blocks.
        {
            const TimerTicks turns (20);
            const auto blocks = audio.blocksRun() + 3;
            ASSERT_TRUE (waitUntil ([&] { return turns.count >= 3 && audio.blocksRun() >= blocks; }));
        }

        const auto events = heard.of (*target);
        SCOPED_TRACE ("the host heard: " + describe (events));
        const auto count = [&events] (HostHears::Kind kind)
        {
            return std::count_if (events.begin(), events.end(), [kind] (const HostHears::Event& e) { return e.kind == kind; });
        };

        // One gesture around the values. JUCE's LV2 wrapper and host carry no gestures (LV2 has
        // none for a plug-in's own parameters), so there the values alone arrive.
        ASSERT_GE (count (HostHears::valueChanges), 1);
        EXPECT_EQ (count (HostHears::gestureBegins), format() == Format::vst3 ? 1 : 0);
        EXPECT_EQ (count (HostHears::gestureEnds), count (HostHears::gestureBegins));

        if (count (HostHears::gestureBegins) > 0)
        {
            EXPECT_EQ (events.front().kind, HostHears::gestureBegins);
            EXPECT_EQ (events.back().kind, HostHears::gestureEnds);
        }

        // The last value the host heard is the one it holds, and the plug-in holds the same.
        const auto lastValue = std::find_if (events.rbegin(), events.rend(),
                                             [] (const HostHears::Event& e) { return e.kind == HostHears::valueChanges; });
        EXPECT_EQ (lastValue->value, target->getValue());
        EXPECT_TRUE (hostReadsThePluginsValues (reference, hosted));

        const auto state = pluginStateOf (*instance);
        ASSERT_TRUE (state.has_value());
        ASSERT_EQ (state->plainValues.count (journey.parameterId), 1u);
        const auto endPlain = state->plainValues.at (journey.parameterId);
        EXPECT_FALSE (near (endPlain, startPlain)) << "the control did not change " << journey.parameterId;

        if (journey.drag)
        {
            EXPECT_EQ (targetInProcess.convertTo0to1 (endPlain) > startNormalised, upwards) << "the knob turned the wrong way";
        }

        // Nothing else moved.
        const auto otherAfter = valuesOf (hosted);

        for (size_t i = 0; i < hosted.size(); ++i)
            EXPECT_TRUE (hosted[i] == target || otherAfter[i] == otherBefore[i]) << hosted[i]->getName (64) << " moved";

        // The preset bar tells the program has been changed, as the same build's bar does with the
        // same value.
        auto* changedInProcess = reference.apvts.getParameter (journey.parameterId);
        ASSERT_NE (changedInProcess, nullptr);
        changedInProcess->setValueNotifyingHost (changedInProcess->convertTo0to1 (endPlain));
        layout.getPresetBar().refreshName (false);
        ASSERT_TRUE (nameButton->text.endsWith (" *")) << nameButton->text;
        const auto changedShown = layout.createComponentSnapshot (nameArea, true, 1.0f);
        EXPECT_TRUE (waitUntil ([&] { return samePixels (picture.grab (nameArea), changedShown); }))
            << "the preset bar does not show \"" << nameButton->text << "\"";
    }

    writePicture (picture.take(), juce::String ("Journey.") + deliverable().label + "." + nameOf (format()));
    closeEditor (editor);
}

INSTANTIATE_TEST_SUITE_P (Hosting, HostedJourney,
                          ::testing::Combine (::testing::Range (0, 7), ::testing::Values (Format::vst3, Format::lv2)),
                          caseName);
} // namespace
