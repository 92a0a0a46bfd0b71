/*
 * Saves and restores the processor's parameter tree as binary XML, keeps the stage order as a
 * comma-separated property of that tree, and applies built-in programs. Saving and restoring both
 * hold programLock, and a program the host asked for but that is not yet loaded goes into the
 * saved state through stateWithProgram. programTargets works out each parameter's normalised value
 * for a program, and both stateWithProgram and loadBuiltInPreset use it. A switch of the loudness
 * target to Audiobook outside a restore sets ceilingRequest, and the async update then moves the
 * ceiling parameter.
 */
#include "engine/processor/VoiceProcessor.h"

#include "engine/loudness/LoudnessTables.h"
#include "engine/parameters/ChainParameters.h"
#include "engine/parameters/TextNumbers.h"
#include "engine/processor/StateXml.h"

namespace
{

// Five comma-separated stage indices forming a permutation of 0..4, else the default order.
std::array<int, 5> parseStageOrder (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, ",", "");

    if (tokens.size() != 5)
        return VoiceProcessor::defaultOrder;

    std::array<int, 5> order {};
    bool seen[5] {};

    for (int slot = 0; slot < 5; ++slot)
    {
        const auto stage = leadingInteger (tokens[slot]);

        // The seen flags make five in-range tokens a permutation; "0,1,1,3,4" fails at slot 2 and
        // yields the default order.
        if (stage < 0 || stage > 4 || seen[stage])
            return VoiceProcessor::defaultOrder;

        seen[stage] = true;
        order[(size_t) slot] = stage;
    }

    return order;
}

// A NaN would pass JUCE's range clamp and reach the parameter; without a value the parameter takes
// its default, as for any value the tree lacks.
void dropNonNumericValues (juce::ValueTree& tree)
{
    for (auto child : tree)
    {
        const auto value = child.getProperty ("value");

        // A value the tree lacks reads as void and is left alone; only a present NaN is removed.
        if (! value.isVoid() && std::isnan ((double) value))
            child.removeProperty ("value", nullptr);
    }
}

void setWithGesture (juce::RangedAudioParameter& parameter, float normalisedValue)
{
    // The begin and end calls around the set let the host record it as one user change.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}
} // namespace

void VoiceProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (programLock);
    const auto pending = requestedProgram.load();
    // A program the host chose is part of the state it saves, loaded yet or not.
    const auto state = pending >= 0 ? stateWithProgram (pending) : apvts.copyState();

    // On an invalid state destData is left as it came.
    if (! state.isValid())
        return;

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VoiceProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock lock (programLock);
    // The restored state is newer than any program still waiting.
    requestedProgram = -1;

    // Deeper than any state this processor writes, with room for what later versions may add.
    constexpr int maximumNesting = 32;
    const auto xml = StateXml::fromBinary (data, sizeInBytes, maximumNesting);
    const auto treeType = apvts.state.getType();

    // A tag that does not match skips the restore, but the re-derivation below still runs on the
    // current tree.
    if (xml != nullptr && xml->getTagName().equalsIgnoreCase (treeType.toString()))
    {
        auto tree = juce::ValueTree::fromXml (*xml);

        // Keep the canonical type, so later blobs and preset files carry it whatever case came in.
        if (tree.getType() != treeType)
        {
            juce::ValueTree renamed (treeType);
            renamed.copyPropertiesAndChildrenFrom (tree, nullptr);
            tree = renamed;
        }

        dropNonNumericValues (tree);

        // The count goes up before restoring is set, so parameterChanged calls made during
        // replaceState record this restore in targetRestore.
        ++restoreCount;
        const auto wasRestoring = restoring.exchange (true);
        // A restored state keeps its own ceiling, also over an Audiobook request still in flight.
        ceilingRequest = false;
        apvts.replaceState (tree);
        // The earlier flag is put back rather than cleared, so a restore nested inside another
        // still reads as restoring.
        restoring = wasRestoring;
    }

    // Re-derived also after a rejected blob, from whatever tree is now held.
    loudnessTargetIndex = juce::roundToInt (parameterValue ("loudnessTarget"));
    // A missing or malformed order falls back to the default, and setOrder writes that back into
    // the tree.
    setOrder (parseStageOrder (apvts.state.getProperty ("stageOrder").toString()));

    const auto base = apvts.state.getProperty ("loudnessBase");
    // updateLoudness uses the base only when this flag is set, taking its gain as the target minus
    // the base, limited to ±24 dB.
    baseActive = ! base.isVoid();
    loudnessBase = base.isVoid() ? 0.0f : (float) (double) base;
    measureArmed = false;
    loadedProgram = presets.getCurrent();

    if (hostLearnsValuesFromChanges())
        announceParameterValues();
}

void VoiceProcessor::setOrder (const std::array<int, 5>& order)
{
    bool seen[5] {};

    for (const auto stage : order)
    {
        // The unsigned cast turns negatives into large values; an order that is not a permutation
        // leaves packedOrder and the property unchanged.
        if ((unsigned) stage > 4u || seen[stage])
            return;

        seen[stage] = true;
    }

    packedOrder = packOrder (order);

    juce::StringArray texts;

    for (const auto stage : order)
        texts.add (juce::String (stage));

    apvts.state.setProperty ("stageOrder", texts.joinIntoString (","), nullptr);
}

float VoiceProcessor::getLoudnessTarget() const
{
    // Through the resolved table: the audio thread asks on every piece.
    const auto target = juce::roundToInt (chainValue (ChainParameter::loudnessTarget));

    // Indices below customTarget read the preset table; anything else, negatives included, uses
    // the custom value.
    if (target >= 0 && target < Loudness::customTarget)
        return Loudness::presetLufs[target];

    return chainValue (ChainParameter::loudnessCustom);
}

void VoiceProcessor::parameterChanged (const juce::String&, float newValue)
{
    const auto target = juce::roundToInt (newValue);
    // The previous index lets only a switch into Audiobook raise the request, not a repeat of it.
    const auto previous = loudnessTargetIndex.exchange (target);
    targetRestore = restoring ? restoreCount.load() : 0;

    if (target == Loudness::audiobookTarget && previous != Loudness::audiobookTarget && ! restoring)
    {
        ceilingRequest = true;
        triggerAsyncUpdate();
    }
}

void VoiceProcessor::handleAsyncUpdate()
{
    // The exchange clears the request, so each request moves the ceiling at most once; a restore
    // that cleared it in between cancels it.
    if (! ceilingRequest.exchange (false))
        return;

    auto* ceiling = apvts.getParameter ("loudnessCeiling");

    if (ceiling == nullptr)
        return;

    // The normalised form of plain value 1, which selects the second ceiling entry.
    const auto minus3 = ceiling->convertTo0to1 (1.0f);

    // The target is checked again, since it may have left Audiobook before this async call ran.
    if (juce::roundToInt (parameterValue ("loudnessTarget")) != Loudness::audiobookTarget)
        return;

    // The tolerance avoids telling the host about a change that would leave the value as it is.
    if (std::abs (ceiling->getValue() - minus3) > 1.0e-4f)
        setWithGesture (*ceiling, minus3);
}

std::vector<std::pair<juce::RangedAudioParameter*, float>> VoiceProcessor::programTargets (int index) const
{
    // Index 0 means all defaults and index k uses presets[k - 1]; an index of 99 with 10 presets
    // becomes preset 10.
    index = juce::jlimit (0, presets.size(), index);
    const auto* preset = index > 0 ? &presets[index - 1] : nullptr;
    std::vector<std::pair<juce::RangedAudioParameter*, float>> targets;

    for (auto* p : getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (parameter == nullptr || presets.isIgnored (*parameter))
            continue;

        auto target = parameter->getDefaultValue();

        if (preset != nullptr)
        {
            const auto& id = parameter->getParameterID();
            const auto entry = std::find_if (preset->values.begin(), preset->values.end(),
                                             [&id] (const auto& value) { return value.first == id; });

            if (entry != preset->values.end())
                target = parameter->convertTo0to1 (entry->second);
        }

        targets.emplace_back (parameter, target);
    }

    return targets;
}

juce::ValueTree VoiceProcessor::stateWithProgram (int index)
{
    index = juce::jlimit (0, presets.size(), index);
    auto state = apvts.copyState();

    for (const auto& [parameter, target] : programTargets (index))
    {
        // Only parameters already in the copied tree get a value, written in plain units like the
        // tree's own.
        auto child = state.getChildWithProperty ("id", parameter->getParameterID());

        if (child.isValid())
            child.setProperty ("value", parameter->convertFrom0to1 (target), nullptr);
    }

    state.setProperty ("preset", index, nullptr);
    state.setProperty ("presetName", presets.getProgramName (index), nullptr);
    state.setProperty ("userPreset", juce::String(), nullptr);

    juce::StringArray order;

    for (const auto stage : defaultOrder)
        order.add (juce::String (stage));

    state.setProperty ("stageOrder", order.joinIntoString (","), nullptr);
    return state;
}

bool VoiceProcessor::loadBuiltInPreset (int index)
{
    index = juce::jlimit (0, presets.size(), index);
    const auto name = presets.getProgramName (index);
    // Starts true when the stored index or name differ, so reloading the same program with edited
    // values still reports a change through the loop below.
    auto changed = (int) apvts.state.getProperty ("preset", -1) != index
                   || apvts.state.getProperty ("presetName").toString() != name;

    for (const auto& [parameter, target] : programTargets (index))
    {
        if (std::abs (parameter->getValue() - target) > 1.0e-6f)
        {
            setWithGesture (*parameter, target);
            changed = true;
        }
    }

    apvts.state.setProperty ("preset", index, nullptr);
    apvts.state.setProperty ("presetName", name, nullptr);
    apvts.state.setProperty ("userPreset", juce::String(), nullptr);

    // The built-in programs always use the default order; the host is told because the order is
    // not a parameter.
    if (getOrder() != defaultOrder)
    {
        setOrder (defaultOrder);
        updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
        changed = true;
    }

    return changed;
}
