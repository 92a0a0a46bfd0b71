/*
 * Builds the factory preset list, where each preset is a name, a category string and one flat list
 * of parameter ID and value pairs. Small builders each return the pairs for one stage, and make()
 * hands a preset's builder results to join, which puts them end to end in the order written.
 * Single-stage presets start with only(), which writes all eight stage switches before that
 * stage's settings. Presets are appended in a fixed order, and make() returns that order
 * unchanged.
 */
#include "engine/presets/VoicePresets.h"

#include "engine/dynamics/LimiterPots.h"
#include "engine/parameters/ParamIDs.h"

#include <algorithm>
#include <cstring>

namespace VoicePresets
{
namespace
{
// Index values for input(); the index is stored as a float, so tube becomes 1.0f in "inputColour".
constexpr int clean = 0, tube = 1, solidState = 2;
// Band indices for band(); they pick the entry of the ParamIDs band arrays.
constexpr int low = 0, mid = 1, high = 2;
// Passed as limiter()'s soft flag, which writes "limiterKnee" as 1 for soft and 0 for hard.
constexpr bool softKnee = true, hardKnee = false;

// The eight switch IDs that only() always writes, in this order; the output stage is among them.
constexpr const char* stageSwitches[] { "inputOn", "deEsserOn", "expanderOn", "compressorOn",
                                        "eqOn",    "limiterOn", "outputOn",   "loudnessOn" };

// Concatenates the parts in the order given. Nothing is merged or removed, so an ID written by two
// parts appears twice, the later entry after the earlier.
Values join (std::initializer_list<Values> parts)
{
    // Starts empty, so a preset with no parts gets an empty value list.
    Values all;

    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());

    return all;
}
} // namespace

Values input (int colour, float drive, float trim)
{
    // Writes exactly three entries: colour, drive and trim. For example, input (tube, 28, 0) gives
    // inputColour 1, inputDrive 28, inputTrim 0.
    return { { "inputColour", (float) colour }, { "inputDrive", drive }, { "inputTrim", trim } };
}

Values highPass (float frequency)
{
    // The switch entry comes first, so every preset that sets a high-pass frequency also turns the
    // high-pass on; no builder turns it off.
    return { { "eqHighPass", 1.0f }, { "eqHighPassFrequency", frequency } };
}

Values deEsser (float frequency, float threshold)
{
    return { { "deEsserFrequency", frequency }, { "deEsserThreshold", threshold } };
}

Values expander (float threshold, float ratio, float attack, float release)
{
    return { { "expanderThreshold", threshold }, { "expanderRatio", ratio },
             { "expanderAttack", attack },       { "expanderRelease", release } };
}

Values compressor (float threshold, float ratio, float attack, float release, float makeup)
{
    return { { "compressorThreshold", threshold }, { "compressorRatio", ratio },     { "compressorAttack", attack },
             { "compressorRelease", release },     { "compressorMakeup", makeup } };
}

Values band (int bandIndex, float frequency, float gain, float bandwidth)
{
    // Out-of-range indices are clamped instead of rejected: 5 writes the high band, and -1 writes
    // the low band.
    const auto index = (size_t) juce::jlimit (0, 2, bandIndex);
    // Arguments arrive as frequency, gain, bandwidth but are emitted as frequency, bandwidth,
    // gain. For example, band (mid, 400, -2.5f, 1.2f) gives eqFrequency[1] 400, eqBandwidth[1]
    // 1.2, eqGain[1] -2.5.
    return { { ParamIDs::eqFrequency[index], frequency }, { ParamIDs::eqBandwidth[index], bandwidth },
             { ParamIDs::eqGain[index], gain } };
}

Values limiter (float threshold, float release, bool soft, const char* ratioText)
{
    // The ratio is stored as whatever position LimiterRatioPot gives for the text, not as a number
    // parsed here.
    return { { "limiterThreshold", threshold },
             { "limiterRelease", release },
             { "limiterKnee", soft ? 1.0f : 0.0f },
             { "limiterRatio", Voice::LimiterRatioPot::positionForText (ratioText) } };
}

// Always returns eight entries, one per stage switch. An empty list turns all eight off, and a
// name that is not a stage switch matches nothing and is ignored.
Values only (std::initializer_list<const char*> switchesOn)
{
    Values values;

    for (const auto* id : stageSwitches)
    {
        // Compares string contents with strcmp, so a listed name matches even when it is a
        // different pointer. Listing a name twice still gives 1.
        const auto listed = std::any_of (switchesOn.begin(), switchesOn.end(),
                                         [id] (const char* on) { return std::strcmp (on, id) == 0; });
        // Entries follow stageSwitches order, not the order of switchesOn.
        values.push_back ({ id, listed ? 1.0f : 0.0f });
    }

    return values;
}

// The returned order is the order of the add calls below, grouped by category.
std::vector<pelk::Preset> make()
{
    // Made once, so every preset of a category shares the same string.
    const juce::String podcast ("Podcast"), voiceOver ("Voice-Over"), streaming ("Streaming & Video"),
                       repair ("Repair & Character"), colourOnly ("Colour Only"), deEsserOnly ("De-Esser Only"),
                       expanderOnly ("Expander Only"), compressorOnly ("Compressor Only"), eqOnly ("EQ Only"),
                       limiterOnly ("Limiter Only"), levelCheck ("Level Check");

    std::vector<pelk::Preset> presets;
    // Matches the 44 presets added below; adding more only makes the vector grow past this
    // reservation.
    presets.reserve (44);

    // Each preset's value list is the join of its parts, so a preset's entries follow the order
    // its builders are written in.
    const auto add = [&presets] (const char* name, const juce::String& category, std::initializer_list<Values> parts)
    {
        presets.push_back ({ name, category, join (parts) });
    };

    // The full-chain presets here carry no stage switch entries, only stage settings; the limiter
    // ratio text is "inf" throughout.
    add ("Podcast Warm Male", podcast,
         { input (tube, 28, 0), highPass (70), deEsser (5200, -39), expander (-45, 2, 12, 180),
           compressor (-20, 2.5f, 18, 160, 3.8f), band (low, 110, 2, 1.4f), band (mid, 400, -2.5f, 1.2f),
           band (high, 7500, 2, 1.6f), limiter (-3, 120, softKnee, "inf") });
    add ("Podcast Warm Female", podcast,
         { input (tube, 25, 0), highPass (90), deEsser (6200, -41), expander (-45, 2, 12, 180),
           compressor (-20, 2.5f, 18, 160, 3.6f), band (low, 170, 1.5f, 1.4f), band (mid, 350, -2, 1.2f),
           band (high, 9000, 2.5f, 1.6f), limiter (-3, 120, softKnee, "inf") });
    // Only the mid and high bands are written, so this preset has no entries for the low band.
    add ("Podcast Bright & Close", podcast,
         { input (clean, 30, 0), highPass (85), deEsser (6000, -43), expander (-44, 2.2f, 10, 160),
           compressor (-22, 3, 12, 140, 3.8f), band (mid, 2500, 3, 1.2f), band (high, 10000, 3, 1.8f),
           limiter (-3, 100, softKnee, "inf") });
    add ("Podcast Guest Mic", podcast,
         { input (clean, 30, 0), highPass (100), deEsser (5800, -46), expander (-38, 4, 6, 220),
           compressor (-24, 4, 14, 180, 7.1f), band (low, 140, 1.5f, 1.3f), band (mid, 420, -3, 1.1f),
           band (high, 8000, 2.5f, 1.6f), limiter (-3, 110, softKnee, "inf") });
    add ("Podcast Radio Voice", podcast,
         { input (tube, 55, 2), highPass (60), deEsser (5000, -42), expander (-42, 2.5f, 10, 200),
           compressor (-26, 4, 22, 240, 7.1f), band (low, 100, 4, 1.5f), band (mid, 500, -3, 1.3f),
           band (high, 6500, 1.5f, 1.8f), limiter (-3, 140, softKnee, "inf") });

    add ("VO Bright Clean", voiceOver,
         { input (clean, 30, 0), highPass (80), deEsser (6000, -43), expander (-46, 2, 10, 170),
           compressor (-21, 2.5f, 15, 150, 4.1f), band (mid, 300, -1.5f, 1.2f), band (high, 9500, 3, 1.8f),
           limiter (-3, 110, softKnee, "inf") });
    add ("VO Corporate Narration", voiceOver,
         { input (clean, 30, 0), highPass (85), deEsser (5800, -42), expander (-46, 2, 12, 180),
           compressor (-22, 3, 16, 170, 3.9f), band (mid, 3000, 2, 1.4f), band (high, 8500, 1.5f, 1.8f),
           limiter (-3, 120, softKnee, "inf") });
    add ("VO Commercial Punch", voiceOver,
         { input (solidState, 42, 0), highPass (80), deEsser (6000, -45), expander (-42, 2.5f, 6, 150),
           compressor (-24, 4, 4, 120, 5.7f), band (low, 120, 1.5f, 1.3f), band (mid, 3500, 3.5f, 1.2f),
           band (high, 11000, 2, 1.8f), limiter (-3, 90, hardKnee, "inf") });
    // A literal Values part can follow the builders; here it adds "inputClarify" 40 after the
    // limiter entries.
    add ("VO Epic Trailer", voiceOver,
         { input (tube, 60, 2), highPass (45), deEsser (5000, -42), expander (-42, 2.5f, 8, 200),
           compressor (-28, 5, 20, 250, 7), band (low, 90, 4.5f, 1.6f), band (mid, 2800, 2, 1.3f),
           band (high, 10000, 1, 1.8f), limiter (-3, 140, softKnee, "inf"), { { "inputClarify", 40.0f } } });
    // Besides the builders, this preset adds "loudnessTarget" 3 and "loudnessCeiling" 1 as a
    // trailing literal part.
    add ("VO Audiobook Even", voiceOver,
         { input (clean, 30, 0), highPass (85), deEsser (5600, -42), expander (-48, 1.8f, 14, 220),
           compressor (-28, 2, 20, 220, 7.2f), band (mid, 400, -1.5f, 1.2f), band (high, 8000, 1.5f, 1.8f),
           limiter (-4, 160, softKnee, "inf"), { { "loudnessTarget", 3.0f }, { "loudnessCeiling", 1.0f } } });
    add ("VO E-Learning Clear", voiceOver,
         { input (clean, 30, 0), highPass (100), deEsser (5800, -43), expander (-45, 2.2f, 10, 170),
           compressor (-22, 3, 14, 150, 5), band (low, 250, -3, 1.2f), band (mid, 2000, 2.5f, 1.3f),
           band (high, 8500, 2, 1.8f), limiter (-3, 110, softKnee, "inf") });

    // Each streaming preset appends "loudnessTarget" 1 after its limiter entries.
    add ("Streamer", streaming,
         { input (clean, 30, 0), highPass (100), deEsser (6000, -44), expander (-36, 5, 5, 200),
           compressor (-24, 4, 8, 130, 4.7f), band (low, 150, 2, 1.3f), band (mid, 2800, 2.5f, 1.3f),
           band (high, 9000, 2, 1.8f), limiter (-3, 90, hardKnee, "inf"), { { "loudnessTarget", 1.0f } } });
    add ("Gaming Headset Rescue", streaming,
         { input (tube, 35, 0), highPass (110), deEsser (6500, -47), expander (-36, 4.5f, 5, 200),
           compressor (-24, 3.5f, 10, 150, 5.7f), band (low, 150, 3.5f, 1.3f), band (mid, 3500, -3, 1),
           band (high, 8500, 2.5f, 1.8f), limiter (-3, 100, softKnee, "inf"), { { "loudnessTarget", 1.0f } } });
    add ("Video Call Clarity", streaming,
         { input (clean, 30, 0), highPass (120), deEsser (5800, -44), expander (-38, 4, 6, 200),
           compressor (-24, 3.5f, 10, 150, 6.6f), band (low, 300, -2, 1.2f), band (mid, 1800, 3, 1.3f),
           band (high, 7000, 1.5f, 1.8f), limiter (-3, 100, softKnee, "inf"), { { "loudnessTarget", 1.0f } } });
    add ("YouTube Voice", streaming,
         { input (clean, 32, 0), highPass (90), deEsser (6200, -45), expander (-42, 3, 8, 170),
           compressor (-23, 3, 12, 140, 4.6f), band (mid, 2800, 2, 1.3f), band (high, 10500, 3.5f, 1.8f),
           limiter (-3, 100, softKnee, "inf"), { { "loudnessTarget", 1.0f } } });
    add ("Live Stream Safe", streaming,
         { input (clean, 30, 0), highPass (100), deEsser (5800, -45), expander (-34, 6, 4, 220),
           compressor (-26, 5, 6, 120, 7), band (low, 140, 1.5f, 1.3f), band (mid, 2600, 2, 1.3f),
           band (high, 8500, 1.5f, 1.8f), limiter (-2, 80, hardKnee, "inf"), { { "loudnessTarget", 1.0f } } });

    add ("Thin Mic Body", repair,
         { input (tube, 30, 0), highPass (60), deEsser (5800, -41), expander (-45, 2, 12, 180),
           compressor (-21, 2.5f, 16, 160, 2.4f), band (low, 120, 4.5f, 1.8f), band (mid, 450, -1, 1.2f),
           band (high, 9000, 2, 1.8f), limiter (-3, 120, softKnee, "inf") });
    add ("Boomy Room Tame", repair,
         { input (clean, 30, 0), highPass (100), deEsser (5800, -42), expander (-40, 3.5f, 8, 200),
           compressor (-22, 3, 14, 160, 6.8f), band (low, 180, -4, 1.4f), band (mid, 450, -2.5f, 1.2f),
           band (high, 8000, 2.5f, 1.8f), limiter (-3, 110, softKnee, "inf") });
    add ("Harsh Mic Smooth", repair,
         { input (tube, 32, 0), highPass (85), deEsser (6500, -47), expander (-45, 2, 12, 180),
           compressor (-21, 2.5f, 16, 170, 3.4f), band (low, 140, 1.5f, 1.4f), band (mid, 3800, -4, 0.8f),
           band (high, 12000, 1.5f, 1.8f), limiter (-3, 130, softKnee, "inf") });
    add ("Noisy Room Gate", repair,
         { input (clean, 30, 0), highPass (110), deEsser (5800, -43), expander (-34, 6, 3, 250),
           compressor (-23, 3, 12, 150, 5.7f), band (low, 300, -2, 1.2f), band (mid, 2200, 2, 1.3f),
           band (high, 8000, 1.5f, 1.8f), limiter (-3, 100, softKnee, "inf") });
    // No deEsser or expander builders here; instead their two switches are written as 0 in a
    // trailing part. This is the only full-chain preset that writes stage switches.
    add ("Radio Intercom", repair,
         { input (tube, 70, 3), highPass (300), compressor (-26, 6, 3, 100, 16.3f), band (low, 500, -6, 1.5f),
           band (mid, 1800, 5, 1), band (high, 5000, -12, 3), limiter (-3, 80, hardKnee, "inf"),
           { { "deEsserOn", 0.0f }, { "expanderOn", 0.0f } } });

    // only() comes first, so the eight switch entries precede the stage settings in the list.
    add ("Valve Warmth", colourOnly, { only ({ "inputOn" }), input (tube, 40, 0) });
    add ("Solid State Edge", colourOnly, { only ({ "inputOn" }), input (solidState, 40, 0) });
    add ("Driven Hard", colourOnly, { only ({ "inputOn" }), input (tube, 80, 1.7f) });

    // The four de-esser presets differ only in frequency and threshold; -46 is the lowest
    // threshold of the four.
    add ("Soft Sibilance", deEsserOnly, { only ({ "deEsserOn" }), deEsser (6000, -36) });
    add ("Strong Sibilance", deEsserOnly, { only ({ "deEsserOn" }), deEsser (6000, -46) });
    add ("Deeper Voice S's", deEsserOnly, { only ({ "deEsserOn" }), deEsser (5200, -41) });
    add ("Bright Mic S's", deEsserOnly, { only ({ "deEsserOn" }), deEsser (8500, -39) });

    // Threshold rises and ratio grows from Gentle to Hard: -48 at 2.5, then -38 at 5, then -30 at
    // 10.
    add ("Gentle Room Tidy", expanderOnly, { only ({ "expanderOn" }), expander (-48, 2.5f, 10, 250) });
    add ("Noisy Room", expanderOnly, { only ({ "expanderOn" }), expander (-38, 5, 4, 200) });
    add ("Hard Gate", expanderOnly, { only ({ "expanderOn" }), expander (-30, 10, 2, 150) });

    add ("Even It Out", compressorOnly, { only ({ "compressorOn" }), compressor (-20, 2, 20, 180, 1.35f) });
    add ("Steady Read", compressorOnly, { only ({ "compressorOn" }), compressor (-22, 2.5f, 15, 150, 2.55f) });
    add ("Tight & Forward", compressorOnly, { only ({ "compressorOn" }), compressor (-26, 4, 8, 120, 6.3f) });

    // Every EQ-only preset writes all three bands, with the unused ones at gain 0, plus a
    // high-pass frequency that also switches the high-pass on.
    add ("Remove Boominess", eqOnly,
         { only ({ "eqOn" }), highPass (100), band (low, 180, -4.5f, 1.2f), band (mid, 1000, 0, 1), band (high, 8000, 0, 1) });
    add ("Clear the Mud", eqOnly,
         { only ({ "eqOn" }), highPass (80), band (low, 120, 0, 1), band (mid, 400, -4, 1.3f), band (high, 8000, 0, 1) });
    add ("More Presence", eqOnly,
         { only ({ "eqOn" }), highPass (80), band (low, 120, 0, 1), band (mid, 3200, 3, 1.2f), band (high, 9000, 1.5f, 2) });
    add ("Soften Harshness", eqOnly,
         { only ({ "eqOn" }), highPass (80), band (low, 120, 0, 1), band (mid, 3000, -3.5f, 1.1f), band (high, 10000, 1, 2) });
    add ("Add Body", eqOnly,
         { only ({ "eqOn" }), highPass (60), band (low, 150, 3, 1.2f), band (mid, 1000, 0, 1), band (high, 8000, 0, 1) });

    // The two limiter presets differ in threshold, release and knee; both keep the "inf" ratio.
    add ("Safety Catch", limiterOnly, { only ({ "limiterOn" }), limiter (-3, 120, softKnee, "inf") });
    add ("Firm Peaks", limiterOnly, { only ({ "limiterOn" }), limiter (-6, 60, hardKnee, "inf") });

    // Level-check presets turn on only the loudness stage and set "loudnessMode" to 1, along with
    // their own target and ceiling values.
    add ("Audiobook (ACX) Level Check", levelCheck,
         { only ({ "loudnessOn" }), { { "loudnessMode", 1.0f }, { "loudnessTarget", 3.0f }, { "loudnessCeiling", 1.0f } } });
    add ("Podcast Level Check", levelCheck,
         { only ({ "loudnessOn" }), { { "loudnessMode", 1.0f }, { "loudnessTarget", 0.0f }, { "loudnessCeiling", 0.0f } } });
    add ("Broadcast Level Check", levelCheck,
         { only ({ "loudnessOn" }), { { "loudnessMode", 1.0f }, { "loudnessTarget", 2.0f }, { "loudnessCeiling", 0.0f } } });

    // Holds 44 presets in 11 categories, in the order added.
    return presets;
}
} // namespace VoicePresets
