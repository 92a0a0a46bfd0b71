/*
 * Checks each single-stage plug-in build against the full application build, which serves as the
 * reference for parameter layout, ranges and defaults. A parameterised test runs once for each of
 * seven build and name pairs. It checks that the plug-in exposes exactly the identifiers
 * exposedParameters gives, in that order, and that it holds every other application parameter in
 * heldValues at a fixed value. Separate tests cover the loudness switch default, reads of held and
 * unknown identifiers, the application build itself, and how each processor makes its editor
 * through its build constants.
 */
#include "support/ExposedParameters.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Pairs a build's constants with the name its processor must report from getName.
struct Form
{
    const BuildConstants* build;
    const char* name;
};

// The instantiation below runs the parameterised test once for each entry.
const std::vector<Form> forms { { &Builds::eq, "Tarvik EQ" },
                                { &Builds::deEsser, "Tarvik De-Esser" },
                                { &Builds::limiter, "Tarvik Limiter" },
                                { &Builds::input, "Tarvik Input" },
                                { &Builds::compressor, "Tarvik Compressor" },
                                { &Builds::expander, "Tarvik Expander" },
                                { &Builds::loudness, "Tarvik Loudness" } };

class PluginForm : public ::testing::TestWithParam<Form> {};

// Names each instance by the build's stage prefix rather than by gtest's numeric index.
std::string prefixOf (const ::testing::TestParamInfo<Form>& form)
{
    return form.param.build->stagePrefix;
}
} // namespace

TEST_P (PluginForm, ExposesExactlyItsStageAndBypassAndHoldsTheRest)
{
    const auto& form = GetParam();
    const auto plugin = makeProcessor (*form.build);
    // The application build is the reference: its layout gives the order of the held list and the
    // names, ranges and defaults that exposed parameters must copy.
    const auto application = makeProcessor (Builds::application);

    EXPECT_EQ (plugin->getName(), form.name);
    EXPECT_TRUE (form.build->isPlugin());

    juce::StringArray expected;
    for (const auto* id : exposedParameters (*form.build))
        expected.add (id);

    // StringArray equality checks both membership and order.
    EXPECT_EQ (parameterIds (*plugin), expected);

    // Every other parameter is held, in layout order, at 0 for a switch and its default otherwise.
    juce::StringArray expectedHeld;
    // Walking the application's identifiers in layout order and skipping exposed ones fixes the
    // order heldValues must follow.
    for (const auto& id : parameterIds (*application))
        if (! expected.contains (id))
            expectedHeld.add (id);

    // An ASSERT, so that the loop below never indexes past the end of expectedHeld.
    ASSERT_EQ ((int) plugin->heldValues.size(), expectedHeld.size());

    for (size_t i = 0; i < plugin->heldValues.size(); ++i)
    {
        const auto& held = plugin->heldValues[i];
        SCOPED_TRACE (held.id);
        EXPECT_EQ (held.id, expectedHeld[(int) i]);

        const auto* source = application->apvts.getParameter (held.id);
        // An identifier ending in "On" is a switch and is held at 0, which keeps that stage off.
        // Any other parameter holds its default, converted from the normalised 0..1 value to the
        // real one.
        const auto expectedValue = held.id.endsWith ("On") ? 0.0f : source->convertFrom0to1 (source->getDefaultValue());
        EXPECT_FLOAT_EQ (held.value, expectedValue);
        // The lookup must return the same held value as the stored entry.
        EXPECT_FLOAT_EQ (plugin->parameterValue (held.id.toRawUTF8()), expectedValue);
    }

    // The exposed parameters are the application's, with the plug-in's own switch on by default.
    for (const auto& id : expected)
    {
        SCOPED_TRACE (id);
        auto* mine = plugin->apvts.getParameter (id);
        auto* reference = application->apvts.getParameter (id);
        // An ASSERT, because mine is dereferenced on the following lines.
        ASSERT_NE (mine, nullptr);
        EXPECT_EQ (mine->getName (100), reference->getName (100));
        EXPECT_EQ (mine->getNormalisableRange().start, reference->getNormalisableRange().start);
        EXPECT_EQ (mine->getNormalisableRange().end, reference->getNormalisableRange().end);

        const auto ownSwitch = id.endsWith ("On") && id != "bypass";
        // Defaults are compared in normalised form, so an own switch that is on by default reads
        // 1.0.
        EXPECT_FLOAT_EQ (mine->getDefaultValue(), ownSwitch ? 1.0f : reference->getDefaultValue());
    }
}

INSTANTIATE_TEST_SUITE_P (SevenPlugins, PluginForm, ::testing::ValuesIn (forms), prefixOf);

TEST (PluginForms, OnlyTheLoudnessPluginChangesADefault)
{
    // The loudness plug-in's own switch defaults on, while the application keeps the same
    // parameter off.
    EXPECT_FLOAT_EQ (makeProcessor (Builds::loudness)->parameterValue ("loudnessOn"), 1.0f);
    EXPECT_FLOAT_EQ (makeProcessor (Builds::application)->parameterValue ("loudnessOn"), 0.0f);
    // Listen and high-pass are not stage switches and keep their default off.
    EXPECT_FLOAT_EQ (makeProcessor (Builds::deEsser)->parameterValue ("deEsserListen"), 0.0f);
    // These identifiers do not end in "On", so the own-switch rule leaves their default at 0.
    EXPECT_FLOAT_EQ (makeProcessor (Builds::eq)->parameterValue ("eqHighPass"), 0.0f);
}

TEST (PluginForms, HeldAndUnknownParametersReadThroughTheLookup)
{
    const auto eq = makeProcessor (Builds::eq);

    // The eq build does not expose these identifiers, so parameterValue answers from the held
    // values.
    EXPECT_FLOAT_EQ (eq->parameterValue ("loudnessTarget"), 0.0f);   // held default, Podcast
    EXPECT_FLOAT_EQ (eq->parameterValue ("limiterKnee"), 1.0f);      // held default, Soft
    EXPECT_FLOAT_EQ (eq->parameterValue ("outputOn"), 0.0f);         // every plug-in holds the output stage off
    // A non-switch default read through the lookup, compared within 1e-4 rather than exactly.
    EXPECT_NEAR (eq->parameterValue ("expanderRatio"), 1.86f, 1.0e-4f);
    // An identifier that neither build knows reads 0 instead of failing.
    EXPECT_FLOAT_EQ (eq->parameterValue ("noSuchParameter"), 0.0f);
    EXPECT_FLOAT_EQ (makeProcessor (Builds::application)->parameterValue ("noSuchParameter"), 0.0f);
}

TEST (PluginForms, TheApplicationIsNoPlugInAndExposesEverything)
{
    EXPECT_FALSE (Builds::application.isPlugin());

    const auto application = makeProcessor (Builds::application);
    EXPECT_EQ (application->getName(), "Tarvik");
    EXPECT_TRUE (application->heldValues.empty());
    // The application exposes its full layout of 47 parameters and holds none.
    EXPECT_EQ (application->getParameters().size(), 47);
}

// The processor reaches its editor through its build constants: each build's own factory, JUCE's
// generic editor where a build names none.
TEST (PluginForms, TheProcessorMakesItsEditorThroughTheBuildConstants)
{
    for (const auto* build : allBuilds())
    {
        SCOPED_TRACE (build->pluginName);
        const auto processor = makeProcessor (*build);
        EXPECT_TRUE (processor->hasEditor());
        // The editor is declared after the processor, so it is destroyed first.
        const std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (&editor->processor, processor.get());
    }

    // Static, so the capture-free factory below can count its calls.
    static int made = 0;
    auto own = Builds::singleStage ("Tarvik Test", "eq", "TEST", 200);
    own.createEditor = [] (VoiceProcessor& processor) -> juce::AudioProcessorEditor*
    {
        ++made;
        return new juce::GenericAudioProcessorEditor (processor);
    };

    {
        // The inner scope destroys this editor and processor before the factory is cleared.
        VoiceProcessor processor (own);
        const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        EXPECT_EQ (made, 1);
    }

    // With no factory set, createEditor must fall back to JUCE's generic editor. The count staying
    // at 1 shows the cleared factory was not called.
    own.createEditor = nullptr;
    VoiceProcessor processor (own);
    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
    EXPECT_EQ (made, 1);
}
