/*
 * Tests the two embedded wordmark SVGs and the routines that draw them. Each asset is checked as
 * raw XML and again after parseWordmark turns it into a drawable. drawLogo then paints into plain
 * images over a known background, and the painted box is compared with the rectangle it returns,
 * which has the block's width and the letters' height. drawWordmark is checked with either
 * drawable missing. A Header component joins the logo, a word placed from the returned rectangle
 * and a tagged label into a rendered snapshot and a component-tree dump.
 */
#include "GuiHarness.h"

#include "kit/Fonts.h"
#include "kit/Logo.h"
#include "kit/Palettes.h"

#include <QvlAssets.h>

namespace
{
const auto background = juce::Colour (0xFF0F1012);
const auto ink = juce::Colour (0xFFE8E8EC);

// The painted pixels' bounding box.
juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    // Compares each pixel exactly with background, with no tolerance, so antialiased edges count
    // as ink; an untouched image gives an empty box.
    juce::Rectangle<int> box;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y) != background)
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });

    return box;
}

struct Drawn
{
    juce::Image image;
    juce::Rectangle<float> returned;
};

Drawn draw (juce::Rectangle<float> area, int width = 500, int height = 100)
{
    // A cleared ARGB image, filled with background before drawLogo runs, so inkBounds sees only
    // the logo.
    Drawn d { juce::Image (juce::Image::ARGB, width, height, true), {} };
    juce::Graphics g (d.image);
    g.fillAll (background);
    d.returned = qvl::style::drawLogo (g, area, ink);
    return d;
}

std::unique_ptr<juce::XmlElement> svgOf (const char* data, int size)
{
    // Reads size bytes as UTF-8 and parses them; parseXML returns null when parsing fails.
    return juce::parseXML (juce::String::fromUTF8 (data, size));
}

void collectPaths (const juce::Component& c, std::vector<const juce::DrawablePath*>& paths)
{
    // Depth-first: the component itself, then each child in order, so paths[0] is the first path
    // found.
    if (auto* p = dynamic_cast<const juce::DrawablePath*> (&c))
        paths.push_back (p);

    for (auto* child : c.getChildren())
        collectPaths (*child, paths);
}

struct Wordmark
{
    const char* data;
    int size;
    const char* viewBox;
    // Expected number of path elements, which must also equal the DrawablePath count after
    // parsing.
    size_t paths;
};

// The wordmarks are paths only, filled with the current colour; the block's first path cuts its
// inner edge out by the even-odd rule.
TEST (Wordmarks, ParseIntoTheirPathsAndViewBoxes)
{
    for (const auto& w : { Wordmark { QvlAssets::Quorvelwordmark_svg, QvlAssets::Quorvelwordmark_svgSize, "0 0 729 146.43", 1 },
                           Wordmark { QvlAssets::Quorvelblockwordmark_svg, QvlAssets::Quorvelblockwordmark_svgSize, "0 0 782.48 181.44", 2 } })
    {
        SCOPED_TRACE (w.viewBox);

        const auto xml = svgOf (w.data, w.size);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("viewBox"), w.viewBox);
        // Each child of the root must be a path filled with currentColor.
        EXPECT_EQ ((size_t) xml->getNumChildElements(), w.paths);

        for (auto* child : xml->getChildIterator())
        {
            EXPECT_EQ (child->getTagName(), "path");
            EXPECT_EQ (child->getStringAttribute ("fill"), "currentColor");
        }

        const auto drawable = qvl::style::parseWordmark (w.data, w.size);
        ASSERT_NE (drawable, nullptr);

        std::vector<const juce::DrawablePath*> paths;
        collectPaths (*drawable, paths);
        ASSERT_EQ (paths.size(), w.paths);

        const auto bounds = drawable->getDrawableBounds();
        const auto box = juce::StringArray::fromTokens (w.viewBox, false);
        // The drawable's bounds match the viewBox width and height to within 0.05 units.
        EXPECT_NEAR (bounds.getWidth(), box[2].getFloatValue(), 0.05f);
        EXPECT_NEAR (bounds.getHeight(), box[3].getFloatValue(), 0.05f);

        if (w.paths == 2)
        {
            // The first path fills by even-odd and the second by non-zero winding.
            EXPECT_FALSE (paths[0]->getPath().isUsingNonZeroWinding());
            EXPECT_TRUE (paths[1]->getPath().isUsingNonZeroWinding());
        }
    }
}

TEST (Wordmarks, WhatDoesNotParseGivesNothing)
{
    EXPECT_EQ (qvl::style::parseWordmark (nullptr, 0), nullptr);
    EXPECT_EQ (qvl::style::parseWordmark ("", 0), nullptr);
    // Covers null with size 0, zero bytes, a leading NUL before otherwise valid SVG, and a root
    // element other than svg.
    EXPECT_EQ (qvl::style::parseWordmark ("\0<svg/>", 7), nullptr);
    EXPECT_EQ (qvl::style::parseWordmark ("<html/>", 7), nullptr);
}

// r is the block's height over the plain wordmark's: the letters of the block fill the area's
// height, the block reaches beyond it.
const float r = 181.44f / 146.43f;
// The block's width over its height, from its viewBox.
const float blockAspect = 782.48f / 181.44f;

TEST (DrawLogo, InAWideAreaReturnsTheAreasHeightAndTheBlocksWidth)
{
    const juce::Rectangle<float> area (20.0f, 30.0f, 400.0f, 40.0f);
    const auto d = draw (area);

    // r ≈ 1.239, so the block is about 49.56 high and 4.313 × 49.56 ≈ 213.8 wide.
    const auto blockHeight = r * 40.0f;
    const auto blockWidth = blockAspect * blockHeight;

    EXPECT_FLOAT_EQ (d.returned.getX(), 20.0f);
    // The returned rectangle keeps the area's x, y and height but takes the block's width.
    EXPECT_NEAR (d.returned.getY(), 30.0f, 1.0e-3f);
    EXPECT_NEAR (d.returned.getHeight(), 40.0f, 1.0e-3f);
    EXPECT_NEAR (d.returned.getWidth(), blockWidth, 0.01f);

    // The drawn block: left-aligned, centred on the area's middle, r × 40 high, so it reaches
    // about 4.8 px above and below the area.
    const auto painted = inkBounds (d.image);
    EXPECT_EQ (painted.getX(), 20);
    EXPECT_NEAR (painted.getRight(), 20.0f + blockWidth, 1.0f);
    // The area's middle is y 30 + 40/2 = 50, so the block runs from about 25.2 to 74.8. That puts
    // row 26 wholly inside the frame's top edge, which runs to about 27.7.
    EXPECT_NEAR (painted.getY(), 50.0f - blockHeight / 2.0f, 1.0f);
    EXPECT_NEAR (painted.getBottom(), 50.0f + blockHeight / 2.0f, 1.0f);
    EXPECT_LT (painted.getY(), 30);
    EXPECT_GT (painted.getBottom(), 70);

    // The frame's top edge is 9 units of 181.44 thick, about 2.5 px here: one row fully in it.
    EXPECT_TRUE (uitest::isFlatFill (d.image, { 60, 26, 100, 1 }, ink));
    // Inside the frame, above the letters, the background shows.
    EXPECT_TRUE (uitest::isFlatFill (d.image, { 60, 29, 100, 1 }, background));
}

TEST (DrawLogo, InANarrowAreaFitsTheBlockToItsWidth)
{
    const juce::Rectangle<float> area (10.0f, 20.0f, 100.0f, 40.0f);
    const auto d = draw (area, 200, 80);

    // Here the width is the limit: the block is r × 100 ≈ 123.9 wide and 123.9 / 4.313 ≈ 28.7
    // high. The returned height is 28.7 / r ≈ 23.2, centred on the area's middle at y 40.
    const auto blockWidth = r * 100.0f;
    const auto blockHeight = blockWidth / blockAspect;

    EXPECT_FLOAT_EQ (d.returned.getX(), 10.0f);
    EXPECT_NEAR (d.returned.getWidth(), blockWidth, 0.01f);
    EXPECT_NEAR (d.returned.getHeight(), blockHeight / r, 0.01f);
    EXPECT_NEAR (d.returned.getCentreY(), 40.0f, 1.0e-3f);

    const auto painted = inkBounds (d.image);
    EXPECT_NEAR (painted.getRight(), 10.0f + blockWidth, 1.0f);
    EXPECT_NEAR ((float) painted.getHeight(), blockHeight, 1.5f);
}

TEST (DrawLogo, ZeroSizedAreaDrawsNothingAndReturnsItsCorner)
{
    const auto d = draw ({ 30.0f, 40.0f, 0.0f, 0.0f });

    // A zero-sized area comes back as its own corner with zero size.
    EXPECT_EQ (d.returned, juce::Rectangle<float> (30.0f, 40.0f, 0.0f, 0.0f));
    EXPECT_TRUE (inkBounds (d.image).isEmpty());
}

TEST (DrawLogo, MissingArtworkDrawsNothingAndReturnsTheArea)
{
    juce::Image image (juce::Image::ARGB, 200, 60, true);
    juce::Graphics g (image);
    g.fillAll (background);

    const auto block = qvl::style::parseWordmark (QvlAssets::Quorvelblockwordmark_svg, QvlAssets::Quorvelblockwordmark_svgSize);
    const juce::Rectangle<float> area (5.0f, 10.0f, 150.0f, 30.0f);

    // With either drawable null, drawWordmark returns area unchanged and paints nothing.
    EXPECT_EQ (qvl::style::drawWordmark (g, area, ink, nullptr, block.get()), area);
    EXPECT_EQ (qvl::style::drawWordmark (g, area, ink, block.get(), nullptr), area);
    EXPECT_TRUE (inkBounds (image).isEmpty());
}

TEST (DrawLogo, DrawsInTheGivenColour)
{
    const juce::Rectangle<float> area (20.0f, 30.0f, 400.0f, 40.0f);
    juce::Image image (juce::Image::ARGB, 500, 100, true);
    juce::Graphics g (image);
    g.fillAll (background);
    qvl::style::drawLogo (g, area, qvl::style::colours::limiter);

    // For this area, row 26 lies inside the frame edge, so it shows whatever colour is passed in.
    EXPECT_TRUE (uitest::isFlatFill (image, { 60, 26, 100, 1 }, qvl::style::colours::limiter));
}

// A header as the editors draw it: the wordmark, the product word placed against the rectangle
// drawLogo returns, and a label in the printed face.
struct Header : juce::Component
{
    Header()
    {
        title.setText ("DE-ESSER", juce::dontSendNotification);
        title.setFont (qvl::style::fonts::caps (13.0f));
        title.setColour (juce::Label::textColourId, qvl::style::colours::label);
        title.setJustificationType (juce::Justification::centredLeft);
        title.getProperties().set ("pelkHelpName", "De-Esser");
        title.getProperties().set ("pelkHelpDescription", "Tames sharp S sounds.");
        // Stored as int64, so the tree dump prints it as an unsigned hex value.
        title.getProperties().set ("pelkArcColour", (juce::int64) qvl::style::colours::deEsser.getARGB());
        addAndMakeVisible (title);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (qvl::style::colours::window);
        g.setColour (qvl::style::colours::deEsser);
        // A 4-px strip along the bottom edge.
        g.fillRect (getLocalBounds().removeFromBottom (4));

        // letters keeps the returned rectangle, so the word can be placed after it and the test
        // can look inside it.
        letters = qvl::style::drawLogo (g, { 16.0f, 22.0f, 140.0f, 20.0f }, qvl::style::colours::text);

        g.setColour (qvl::style::colours::text);
        g.setFont (pelk::fonts::brand (21.0f).withExtraKerningFactor (0.14f));
        // The word starts 15 px to the right of the returned rectangle's right edge.
        g.drawText ("Tarvik", juce::Rectangle<float> (letters.getRight() + 15.0f, 20.0f, 200.0f, 25.0f),
                    juce::Justification::centredLeft, false);
    }

    // Placed 120 px in from the right edge; at width 480 its x is 360, as the tree dump expects.
    void resized() override { title.setBounds (getWidth() - 120, 20, 104, 24); }

    juce::Label title;
    juce::Rectangle<float> letters;
};

TEST (Snapshot, HeaderWithWordmarkAndEmbeddedFontLabel)
{
    Header header;
    const auto image = uitest::render (header, 480, 64);
    // At scale 2 every coordinate doubles, so the 4-px strip at y 60 becomes 8 rows from 120.
    const auto large = uitest::render (header, 480, 64, 2.0f);

    uitest::writePng (image, "Header.scale1");
    uitest::writePng (large, "Header.scale2");

    EXPECT_TRUE (uitest::isFlatFill (image, { 0, 0, 480, 8 }, qvl::style::colours::window));
    EXPECT_TRUE (uitest::isFlatFill (image, { 0, 60, 480, 4 }, qvl::style::colours::deEsser));
    EXPECT_TRUE (uitest::isFlatFill (large, { 0, 120, 960, 8 }, qvl::style::colours::deEsser));

    // The wordmark and the word are drawn where the returned rectangle says.
    EXPECT_GT (uitest::countPixelsNotMatching (image, header.letters.getSmallestIntegerContainer(), qvl::style::colours::window), 100);
    // The word's area starts 15 px to the right of the returned rectangle, where paint drew it,
    // and must hold more than 100 pixels off the window colour.
    EXPECT_GT (uitest::countPixelsNotMatching (image, { (int) header.letters.getRight() + 15, 20, 100, 25 }, qvl::style::colours::window), 100);
    EXPECT_GT (uitest::countPixelsNotMatching (image, header.title.getBounds(), qvl::style::colours::window), 50);

    const auto tree = uitest::describeTree (header);
    // The dump is printed to standard output as well as checked.
    std::cout << tree;
    EXPECT_TRUE (tree.contains ("juce::Label \"\" (360 20 104 24) visible enabled text=\"DE-ESSER\" pelkArcColour=0xFFC3A152"
                                " pelkHelpName=\"De-Esser\" pelkHelpDescription=\"Tames sharp S sounds.\""));
}
} // namespace
