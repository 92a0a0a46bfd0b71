#include "support/ExposedParameters.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct Form
{
    const BuildConstants* build;
    const char* name;
};

const std::vector<Form> forms { { &Builds::eq, "Tarvik EQ" },
                                { &Builds::deEsser, "Tarvik De-Esser" },
                                { &Builds::limiter, "Tarvik Limiter" },
                                { &Builds::input, "Tarvik Input" },
                                { &Builds::compressor, "Tarvik Compressor" },
                                { &Builds::expander, "Tarvik Expander" },
                                { &Builds::loudness, "Tarvik Loudness" } };

class PluginForm : public ::testing::TestWithParam<Form> {};

std::string prefixOf (const ::testing::TestParamInfo<Form>& form)
{
    return form.param.build->stagePrefix;
}
} // namespace

TEST_P (PluginForm, ExposesExactlyItsStageAndBypassAndHoldsTheRest)
{
    const auto& form = GetParam();
    const auto plugin = makeProcessor (*form.build);
    const auto application = makeProcessor (Builds::application);

    EXPECT_EQ (plugin->getName(), form.name);

    juce::StringArray expected;
    for (const auto* id : exposedParameters (*form.build))
        expected.add (id);

    EXPECT_EQ (parameterIds (*plugin), expected);

    // Every other parameter is held, in layout order, at 0 for a switch and its default otherwise.
    juce::StringArray expectedHeld;
    for (const auto& id : parameterIds (*application))
        if (! expected.contains (id))
            expectedHeld.add (id);

    ASSERT_EQ ((int) plugin->heldValues.size(), expectedHeld.size());

    for (size_t i = 0; i < plugin->heldValues.size(); ++i)
    {
        const auto& held = plugin->heldValues[i];
        SCOPED_TRACE (held.id);
        EXPECT_EQ (held.id, expectedHeld[(int) i]);

        const auto* source = application->apvts.getParameter (held.id);
        const auto expectedValue = held.id.endsWith ("On") ? 0.0f : source->convertFrom0to1 (source->getDefaultValue());
        EXPECT_FLOAT_EQ (held.value, expectedValue);
        EXPECT_FLOAT_EQ (plugin->parameterValue (held.id.toRawUTF8()), expectedValue);
    }

    // The exposed parameters are the application's, with the plug-in's own switch on by default.
    for (const auto& id : expected)
    {
        SCOPED_TRACE (id);
        auto* mine = plugin->apvts.getParameter (id);
        auto* reference = application->apvts.getParameter (id);
        ASSERT_NE (mine, nullptr);
        EXPECT_EQ (mine->getName (100), reference->getName (100));
        EXPECT_EQ (mine->getNormalisableRange().start, reference->getNormalisableRange().start);
        EXPECT_EQ (mine->getNormalisableRange().end, reference->getNormalisableRange().end);

        const auto ownSwitch = id.endsWith ("On") && id != "bypass";
        EXPECT_FLOAT_EQ (mine->getDefaultValue(), ownSwitch ? 1.0f : reference->getDefaultValue());
    }
}

INSTANTIATE_TEST_SUITE_P (SevenPlugins, PluginForm, ::testing::ValuesIn (forms), prefixOf);

TEST (PluginForms, OnlyTheLoudnessPluginChangesADefault)
{
    EXPECT_FLOAT_EQ (makeProcessor (Builds::loudness)->parameterValue ("loudnessOn"), 1.0f);
    EXPECT_FLOAT_EQ (makeProcessor (Builds::application)->parameterValue ("loudnessOn"), 0.0f);
    // Listen and high-pass are not stage switches and keep their default off.
    EXPECT_FLOAT_EQ (makeProcessor (Builds::deEsser)->parameterValue ("deEsserListen"), 0.0f);
    EXPECT_FLOAT_EQ (makeProcessor (Builds::eq)->parameterValue ("eqHighPass"), 0.0f);
}

TEST (PluginForms, HeldAndUnknownParametersReadThroughTheLookup)
{
    const auto eq = makeProcessor (Builds::eq);

    EXPECT_FLOAT_EQ (eq->parameterValue ("loudnessTarget"), 0.0f);   // held default, Podcast
    EXPECT_FLOAT_EQ (eq->parameterValue ("limiterKnee"), 1.0f);      // held default, Soft
    EXPECT_FLOAT_EQ (eq->parameterValue ("outputOn"), 0.0f);         // every plug-in holds the output stage off
    EXPECT_NEAR (eq->parameterValue ("expanderRatio"), 1.86f, 1.0e-4f);
    EXPECT_FLOAT_EQ (eq->parameterValue ("noSuchParameter"), 0.0f);
    EXPECT_FLOAT_EQ (makeProcessor (Builds::application)->parameterValue ("noSuchParameter"), 0.0f);
}

TEST (PluginForms, BuildConstantsNameEachDeliverable)
{
    struct Expected { const BuildConstants* build; const char* title; int width; };
    const Expected expected[] { { &Builds::eq, "3-BAND EQ", 308 },        { &Builds::deEsser, "DE-ESSER", 212 },
                                { &Builds::limiter, "LIMITER", 212 },     { &Builds::input, "INPUT", 228 },
                                { &Builds::compressor, "COMPRESSOR", 212 }, { &Builds::expander, "EXPANDER", 212 },
                                { &Builds::loudness, "LOUDNESS", 220 } };

    for (const auto& e : expected)
    {
        EXPECT_STREQ (e.build->stageTitle, e.title);
        EXPECT_EQ (e.build->contentWidth, e.width);
        EXPECT_TRUE (e.build->isPlugin());
    }

    EXPECT_FALSE (Builds::application.isPlugin());
    EXPECT_EQ (makeProcessor (Builds::application)->getName(), "Tarvik");
}
