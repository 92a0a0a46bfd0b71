/*
 * Pins each named colour of the two palettes to its exact ARGB value through one parameterised
 * test, and checks how colourOf reads a component's pelkArcColour property. colourOf falls back to
 * the given colour when the property is absent, and otherwise takes the low 32 bits as ARGB, alpha
 * included.
 */
#include "kit/Palettes.h"

#include <gtest/gtest.h>

namespace
{
// One palette entry: a printable name, the colour under test and the value it must hold.
struct Named
{
    const char* name;
    juce::Colour colour;
    juce::uint32 argb;
};

// Lets gtest print a parameter by its name instead of as raw bytes.
void PrintTo (const Named& n, std::ostream* os) { *os << n.name; }

class Palette : public ::testing::TestWithParam<Named> {};

TEST_P (Palette, HoldsItsValue)
{
    EXPECT_EQ (GetParam().colour.getARGB(), GetParam().argb);
}

// Turns each entry's name into its test-name suffix, so names must be unique within an
// instantiation and use only letters, digits and underscores.
std::string nameOf (const ::testing::TestParamInfo<Named>& p) { return p.param.name; }

namespace pc = pelk::colours;
namespace qc = qvl::style::colours;

// The Pelk and Qvl prefixes keep entries with the same name, such as panel and track, apart.
INSTANTIATE_TEST_SUITE_P (Pelk, Palette, ::testing::Values (
    Named { "background", pc::background, 0xFF1B1C20 }, Named { "panel", pc::panel, 0xFF222328 },
    Named { "divider", pc::divider, 0xFF2F3137 }, Named { "track", pc::track, 0xFF35373E },
    Named { "outline", pc::outline, 0xFF3E4048 }, Named { "textPrimary", pc::textPrimary, 0xFFE8E8EC },
    Named { "textMuted", pc::textMuted, 0xFF85878F }, Named { "accent", pc::accent, 0xFF9B7FE8 },
    Named { "warning", pc::warning, 0xFFEF5B5B }, Named { "left", pc::left, 0xFF8C8EF6 },
    Named { "right", pc::right, 0xFFDA89E8 }),
    nameOf);

INSTANTIATE_TEST_SUITE_P (Qvl, Palette, ::testing::Values (
    Named { "window", qc::window, 0xFF0F1012 }, Named { "frame", qc::frame, 0xFF1E1F24 },
    Named { "panel", qc::panel, 0xFF222328 }, Named { "panelEdge", qc::panelEdge, 0xFF2E3036 },
    Named { "well", qc::well, 0xFF1A1B1F }, Named { "track", qc::track, 0xFF34363D },
    Named { "text", qc::text, 0xFFE8E8EC }, Named { "muted", qc::muted, 0xFF8A8C94 },
    Named { "label", qc::label, 0xFFB4B6BD }, Named { "faint", qc::faint, 0xFF5C5E66 },
    Named { "meterGreen", qc::meterGreen, 0xFF4ADE80 }, Named { "meterAmber", qc::meterAmber, 0xFFF5A524 },
    Named { "meterRed", qc::meterRed, 0xFFEF5B5B }, Named { "input", qc::input, 0xFF9E8ED5 },
    Named { "deEsser", qc::deEsser, 0xFFC3A152 }, Named { "expander", qc::expander, 0xFF63B482 },
    Named { "compressor", qc::compressor, 0xFF5DA8CD }, Named { "equaliser", qc::equaliser, 0xFFD390AF },
    Named { "limiter", qc::limiter, 0xFFD29366 }, Named { "output", qc::output, 0xFF54B0A4 },
    Named { "LoudnessUI_colour", LoudnessUI::colour, 0xFF54B0A4 }),
    nameOf);

TEST (ColourOf, FallsBackWithoutTheProperty)
{
    juce::Component c;
    EXPECT_EQ (qvl::style::colourOf (c, qc::limiter), qc::limiter);
}

TEST (ColourOf, ReadsTheLow32BitsAsArgbWithTheirAlpha)
{
    juce::Component c;

    // The property holds an int64, so the ARGB value is widened before it is stored.
    c.getProperties().set ("pelkArcColour", (juce::int64) 0xFF5DA8CDu);
    EXPECT_EQ (qvl::style::colourOf (c, qc::limiter).getARGB(), 0xFF5DA8CDu);

    c.getProperties().set ("pelkArcColour", (juce::int64) 0x805DA8CDu);
    EXPECT_EQ (qvl::style::colourOf (c, qc::limiter).getAlpha(), 0x80);

    // Only the low 32 bits count.
    c.getProperties().set ("pelkArcColour", (juce::int64) 0x1234FF5DA8CDll);
    // 0x1234FF5DA8CD keeps only 0xFF5DA8CD; the upper 0x1234 is dropped.
    EXPECT_EQ (qvl::style::colourOf (c, qc::limiter).getARGB(), 0xFF5DA8CDu);
}
} // namespace
