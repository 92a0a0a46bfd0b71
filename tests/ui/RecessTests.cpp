/*
 * Checks the recess drawing by reading pixels back from images. walls fills a fixed ground colour
 * and draws only the walls, so pixels the walls do not reach compare exactly with that colour. The
 * tests measure wall depth against the recess size, the edge lip and rim colours, corner clipping,
 * the vertical fill gradient, and that empty rectangles draw nothing.
 */
#include "kit/Palettes.h"
#include "kit/Recess.h"

#include "GuiHarness.h"

namespace
{
const juce::Colour ground { 0xFF606060 };

// The ground is filled before the walls, so any pixel the walls leave untouched keeps the exact
// ground colour.
juce::Image walls (int width, int height, float corner = 2.8f)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (ground);
    qvl::drawRecessWalls (g, image.getBounds().toFloat(), corner);
    return image;
}

bool darkerThanGround (const juce::Image& image, int x, int y)
{
    // The 0.005 margin keeps a nearly invisible shade from counting as wall.
    return image.getPixelAt (x, y).getBrightness() < ground.getBrightness() - 0.005f;
}
} // namespace

// The top wall is 11 deep, or half the height in a recess lower than 22.
TEST (Recess, TopWallIsElevenOrHalfTheHeight)
{
    // Worked cases: height 16 gives 8, height 21 gives 10 (half of 21 is 10.5), and height 40 caps
    // at 11.
    for (const auto& [height, depth] : { std::pair { 16, 8 }, std::pair { 21, 10 }, std::pair { 40, 11 } })
    {
        const auto image = walls (100, height);

        EXPECT_TRUE (darkerThanGround (image, 50, depth - 2)) << height;
        // Tolerance 0 at the depth and one pixel past it, so the wall ends exactly at the depth.
        EXPECT_TRUE (uitest::hasColourAt (image, 50, depth, ground, 0)) << height;
        EXPECT_TRUE (uitest::hasColourAt (image, 50, depth + 1, ground, 0)) << height;
    }
}

// The left wall is 7 wide, or 0.4 of the width in a recess narrower than 17.5.
TEST (Recess, LeftWallIsSevenOrFourTenthsOfTheWidth)
{
    // Width 15 gives 6, width 10 gives 4, and width 60 caps at 7.
    for (const auto& [width, depth] : { std::pair { 15, 6 }, std::pair { 10, 4 }, std::pair { 60, 7 } })
    {
        const auto image = walls (width, 60);

        EXPECT_TRUE (darkerThanGround (image, depth - 2, 40)) << width;
        EXPECT_TRUE (uitest::hasColourAt (image, depth, 40, ground, 0)) << width;
    }
}

TEST (Recess, LipsAndRimAtTheEdges)
{
    const auto image = walls (60, 40);
    const auto rim = juce::Colour (0x8C000000);

    // The bottom row and the right column each expect a faint white lip over the ground, then the
    // rim over that.
    EXPECT_TRUE (uitest::isFlatFill (image, { 20, 39, 20, 1 }, ground.overlaidWith (juce::Colour (0x13FFFFFF)).overlaidWith (rim)));
    EXPECT_TRUE (uitest::isFlatFill (image, { 59, 20, 1, 10 }, ground.overlaidWith (juce::Colour (0x09FFFFFF)).overlaidWith (rim)));
    // Tolerance 6 allows for the wall's shading along the column.
    EXPECT_TRUE (uitest::isFlatFill (image, { 1, 20, 1, 10 }, ground.overlaidWith (juce::Colour (0x4C000000)), 6)) << "left wall at its darkest";
}

TEST (Recess, WallsStayInsideTheRoundedCorners)
{
    const auto image = walls (60, 40, 8.0f);

    EXPECT_TRUE (uitest::hasColourAt (image, 0, 0, ground, 0));
    EXPECT_TRUE (uitest::hasColourAt (image, 59, 39, ground, 0));
}

// The fill darkens the well towards the top edge and is the plain well from 55 % of the height.
TEST (Recess, FillReachesTheWellAtFiftyFivePercent)
{
    juce::Image image (juce::Image::ARGB, 100, 60, true);
    {
        juce::Graphics g (image);
        // A red fill makes any pixel the recess fails to cover fail the well check.
        g.fillAll (juce::Colours::red);
        qvl::drawRecess (g, image.getBounds().toFloat(), 2.8f);
    }

    const auto well = qvl::style::colours::well;
    // Rows 34 to 57 are plain well. 55 % of 60 is 33, so row 34 is past the gradient.
    EXPECT_TRUE (uitest::isFlatFill (image, { 20, 34, 60, 24 }, well));

    const auto top = well.darker (0.55f);
    // 20.5 is the centre of row 20, and 33 is the gradient's length.
    EXPECT_TRUE (uitest::hasColourAt (image, 50, 20, top.interpolatedWith (well, 20.5f / 33.0f)));
    EXPECT_LT (image.getPixelAt (50, 12).getBrightness(), image.getPixelAt (50, 30).getBrightness());
}

TEST (Recess, EmptyAreasDrawNothing)
{
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (image);
        g.fillAll (ground);
        qvl::drawRecess (g, {}, 2.8f);
        // Zero-width rectangles, with and without walls, must leave the ground untouched.
        qvl::drawRecess (g, { 10.0f, 10.0f, 0.0f, 3.0f }, 2.8f);
        qvl::drawRecessWalls (g, { 5.0f, 5.0f, 0.0f, 8.0f }, 2.8f);
    }

    EXPECT_TRUE (uitest::isFlatFill (image, image.getBounds(), ground, 0));
}
