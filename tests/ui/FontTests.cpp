/*
 * Checks the font helpers of two namespaces against their embedded faces. Each parameter case
 * builds a font through a lambda and names the family and style its typeface must report. The
 * parameterised test also compares each result with JUCE's default 20 px font, so a face that
 * matches the fallback by name or by metrics fails. Separate tests pin the caps variant's scaled
 * height and kerning, check that repeated calls share one loaded typeface per weight, and check
 * that the licence texts equal the vendored files joined in a fixed order.
 */
#include "kit/Fonts.h"

#include <gtest/gtest.h>

namespace
{
struct Face
{
    const char* label;
    // The lambda runs only inside the test body, so each case builds its font when that case runs,
    // not when the suite is instantiated.
    std::function<juce::Font()> make;
    const char* family;
    const char* style;
};

// GoogleTest calls this to print a parameter in failure messages. Without it, a Face, which holds
// a std::function, would be dumped as raw bytes.
void PrintTo (const Face& f, std::ostream* os) { *os << f.label; }

class EmbeddedFont : public ::testing::TestWithParam<Face> {};

const juce::String sample ("Tarvik voice chain 0123456789");

// Each font function gives the embedded face of its family and weight, not a system face that
// JUCE found by name, and its text measures differently from the fallback sans-serif.
TEST_P (EmbeddedFont, IsItsOwnFamilyAndWeight)
{
    const auto font = GetParam().make();
    const auto typeface = font.getTypefacePtr();

    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), GetParam().family);
    EXPECT_EQ (typeface->getStyle(), GetParam().style);
    EXPECT_EQ (font.getTypefaceName(), GetParam().family);
    EXPECT_FLOAT_EQ (font.getHeight(), 20.0f);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.0f);
    EXPECT_FLOAT_EQ (font.getHorizontalScale(), 1.0f);

    // The default 20 px font is whatever face JUCE falls back to. A result that matched it by
    // name, or came within 1 px of its width on the sample, would mean the embedded face was not
    // used.
    const juce::Font fallback (20.0f);
    EXPECT_NE (fallback.getTypefacePtr()->getName(), GetParam().family);
    EXPECT_GT (std::abs (font.getStringWidthFloat (sample) - fallback.getStringWidthFloat (sample)), 1.0f);
}

// Each label becomes the test's name, so labels must stay unique and hold only letters and digits.
std::string nameOf (const ::testing::TestParamInfo<Face>& p) { return p.param.label; }

// Every case asks for 20 px. The sans weights cast from 5 and -1 are expected to come back as
// Regular, while printed's out-of-range integers 3 and -1 fall back to SemiBold.
INSTANTIATE_TEST_SUITE_P (Fonts, EmbeddedFont, ::testing::Values (
    Face { "SansRegular", [] { return pelk::fonts::sans (20.0f, pelk::fonts::Regular); }, "Inter", "Regular" },
    Face { "SansMedium", [] { return pelk::fonts::sans (20.0f, pelk::fonts::Medium); }, "Inter", "Medium" },
    Face { "SansSemiBold", [] { return pelk::fonts::sans (20.0f, pelk::fonts::SemiBold); }, "Inter", "SemiBold" },
    Face { "SansBold", [] { return pelk::fonts::sans (20.0f, pelk::fonts::Bold); }, "Inter", "Bold" },
    Face { "SansFiveIsRegular", [] { return pelk::fonts::sans (20.0f, (pelk::fonts::Weight) 5); }, "Inter", "Regular" },
    Face { "SansMinusOneIsRegular", [] { return pelk::fonts::sans (20.0f, (pelk::fonts::Weight) -1); }, "Inter", "Regular" },
    Face { "Brand", [] { return pelk::fonts::brand (20.0f); }, "Michroma", "Regular" },
    Face { "PrintedRegular", [] { return qvl::style::fonts::printed (20.0f, 0); }, "IBM Plex Sans Condensed", "Regular" },
    Face { "PrintedMedium", [] { return qvl::style::fonts::printed (20.0f, 1); }, "IBM Plex Sans Condensed", "Medium" },
    Face { "PrintedSemiBold", [] { return qvl::style::fonts::printed (20.0f, 2); }, "IBM Plex Sans Condensed", "SemiBold" },
    Face { "PrintedThreeIsSemiBold", [] { return qvl::style::fonts::printed (20.0f, 3); }, "IBM Plex Sans Condensed", "SemiBold" },
    Face { "PrintedMinusOneIsSemiBold", [] { return qvl::style::fonts::printed (20.0f, -1); }, "IBM Plex Sans Condensed", "SemiBold" }),
    nameOf);

// Regular and bold of one family must differ in width, which fails if every weight resolves to the
// same typeface.
TEST (Fonts, WeightsOfOneFamilyMeasureDifferently)
{
    using namespace pelk::fonts;
    EXPECT_LT (sans (20.0f, Regular).getStringWidthFloat (sample), sans (20.0f, Bold).getStringWidthFloat (sample));
    EXPECT_LT (qvl::style::fonts::printed (20.0f, 0).getStringWidthFloat (sample),
               qvl::style::fonts::printed (20.0f, 2).getStringWidthFloat (sample));
}

TEST (Fonts, CapsIsSpacedMediumAtOnePointOneFourTimesTheHeight)
{
    const auto caps = qvl::style::fonts::caps (10.0f);

    // A 10 px request gives 11.4, that is 10 × 1.14. JUCE's kerning factor is a proportion of the
    // height, so 0.1 adds a tenth of it between letters.
    EXPECT_FLOAT_EQ (caps.getHeight(), 11.4f);
    EXPECT_FLOAT_EQ (caps.getExtraKerningFactor(), 0.1f);
    EXPECT_EQ (caps.getTypefacePtr()->getName(), "IBM Plex Sans Condensed");
    EXPECT_EQ (caps.getTypefacePtr()->getStyle(), "Medium");
}

// A later call reuses the typeface the first one loaded.
TEST (Fonts, TypefacesAreLoadedOnce)
{
    using namespace pelk::fonts;
    EXPECT_EQ (sansTypeface (SemiBold).get(), sansTypeface (SemiBold).get());
    EXPECT_EQ (sans (12.0f, SemiBold).getTypefacePtr().get(), sansTypeface (SemiBold).get());
    EXPECT_EQ (brand (10.0f).getTypefacePtr().get(), brand (30.0f).getTypefacePtr().get());
    // printed at weight 1 and caps both resolve to the Medium condensed face, so they must share
    // one typeface object.
    EXPECT_EQ (qvl::style::fonts::printed (9.0f, 1).getTypefacePtr().get(),
               qvl::style::fonts::caps (20.0f).getTypefacePtr().get());
    // This guards against a cache that hands every weight the same typeface.
    EXPECT_NE (sansTypeface (Regular).get(), sansTypeface (Bold).get());
}

juce::String vendored (const char* file)
{
    // The licence file is read from the fonts folder under the TARVIK_ASSETS directory. A missing
    // file loads as an empty string.
    return juce::File (TARVIK_ASSETS).getChildFile ("fonts").getChildFile (file).loadFileAsString();
}

TEST (Fonts, LicenceTextsInTheirOrder)
{
    EXPECT_EQ (qvl::style::fonts::licences(),
               vendored ("IBMPlexSansCondensed-OFL.txt") + "\n\n" + vendored ("Unbounded-OFL.txt"));
    // Unlike the qvl text, pelk's adds a blank-line separator after each of its four licences,
    // including the last.
    EXPECT_EQ (pelk::fonts::licences(),
               vendored ("Inter-OFL.txt") + "\n\n" + vendored ("JetBrainsMono-OFL.txt") + "\n\n"
                   + vendored ("Michroma-OFL.txt") + "\n\n" + vendored ("ChakraPetch-OFL.txt") + "\n\n");
    EXPECT_TRUE (pelk::fonts::licences().startsWith ("Copyright 2020 The Inter Project Authors"));
}
} // namespace
