/*
 * Tests `qvl::drawShadowForPath` and the shared `qvl::ShadowCache` by drawing drop shadows onto a
 * canvas filled with one colour. Most tests then read the cache's entry map, tick counter and
 * per-entry `lastUse` stamps to tell a hit from a miss and to see which changes make a new key.
 * Others compare the pixels, bit for bit or within one level, with what
 * `juce::DropShadow::drawForPath` draws under the same origin, transform and clip. The fixture
 * holds the cache through a `SharedResourcePointer`, so every test reads the same instance that
 * the drawing calls fill.
 */
#include "kit/ShadowCache.h"

#include "GuiHarness.h"

namespace
{
// Opaque, so the flat-fill checks can compare any untouched pixel against it exactly.
const juce::Colour ground { 0xFF2A2C33 };

// Cleared and then filled with `ground`, so any pixel a shadow touches differs from the
// background; 120 x 90 leaves room for `knobBody` and its shadows.
juce::Image blankCanvas (int width = 120, int height = 90)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics (image).fillAll (ground);
    return image;
}

// A circle whose bounds are (x, y, size, size); by default it spans x 40 to 70 and y 30 to 60.
juce::Path knobBody (float x = 40.0f, float y = 30.0f, float size = 30.0f)
{
    juce::Path p;
    p.addEllipse (x, y, size, size);
    return p;
}

// The cache must give JUCE's shadow bit for bit.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    // Both loops run over a's size, so b must be at least as large as a.
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (pa.getPixelColour (x, y) != pb.getPixelColour (x, y))
                ++count;

    return count;
}

// Holds the process-wide cache for the test, so it starts empty and its state can be read.
class ShadowCacheTest : public ::testing::Test
{
protected:
    // The tick counts draws that reached the cache, so zero means nothing has used it yet.
    void SetUp() override { ASSERT_EQ (cache->getTick(), 0u) << "another holder kept the cache alive"; }

    void draw (juce::Image& image, const juce::DropShadow& shadow, const juce::Path& path,
               juce::Rectangle<int> clip = {})
    {
        juce::Graphics g (image);

        // An empty clip means the whole canvas stays drawable.
        if (! clip.isEmpty())
            g.reduceClipRegion (clip);

        qvl::drawShadowForPath (g, shadow, path);
    }

    // Holding this pointer keeps one cache instance alive for the test and lets the checks read
    // its state.
    juce::SharedResourcePointer<qvl::ShadowCache> cache;
};
} // namespace

TEST_F (ShadowCacheTest, SamePathTwiceRendersOnceAndTheSecondDrawIsAHit)
{
    auto image = blankCanvas();
    const juce::DropShadow shadow (juce::Colours::black.withAlpha (0.55f), 12, {});

    draw (image, shadow, knobBody());
    ASSERT_EQ (cache->getEntries().size(), 1u);
    const auto& entry = cache->getEntries().begin()->second;
    // The address of the mask's pixels is kept so the second draw can show whether it reused the
    // mask or rendered a new one.
    const auto* pixels = entry.image.getPixelData();

    draw (image, shadow, knobBody());

    EXPECT_EQ (cache->getEntries().size(), 1u);
    EXPECT_EQ (cache->getEntries().begin()->second.image.getPixelData(), pixels) << "the mask was rendered again";
    // Both draws tick, the miss and the hit; the entry's `lastUse` is the tick of its latest draw.
    EXPECT_EQ (cache->getTick(), 2u);
    EXPECT_EQ (cache->getEntries().begin()->second.lastUse, 2u);
}

TEST_F (ShadowCacheTest, ColourOnlyChangeSharesTheEntryAndDrawsItsOwnColour)
{
    const auto path = knobBody();
    const juce::DropShadow red (juce::Colours::red, 8, { 2, 3 });
    const juce::DropShadow blue (juce::Colours::blue.withAlpha (0.4f), 8, { 2, 3 });

    auto first = blankCanvas();
    draw (first, red, path);
    auto second = blankCanvas();
    draw (second, blue, path);

    // Colour is not part of the key, so both draws land on one entry and the tick counts both.
    EXPECT_EQ (cache->getEntries().size(), 1u);
    EXPECT_EQ (cache->getTick(), 2u);

    auto reference = blankCanvas();
    {
        juce::Graphics g (reference);
        blue.drawForPath (g, path);
    }
    EXPECT_EQ (differingPixels (second, reference), 0);
    // The point (45, 45) lies inside the circle, where the shadow is densest.
    EXPECT_GT (second.getPixelAt (45, 45).getBlue(), second.getPixelAt (45, 45).getRed());
    EXPECT_GT (first.getPixelAt (45, 45).getRed(), first.getPixelAt (45, 45).getBlue());
}

// Each change of geometry is a new mask; the colour never is.
TEST_F (ShadowCacheTest, MoveRadiusOffsetOrClipMakeNewEntries)
{
    struct Case
    {
        const char* what;
        juce::DropShadow shadow;
        juce::Path path;
        juce::Rectangle<int> clip;
    };

    const juce::DropShadow base (juce::Colours::black, 6, {});
    const Case cases[] = {
        { "the first draw", base, knobBody(), {} },
        { "moved by one pixel", base, knobBody (41.0f), {} },
        { "moved by a fraction", base, knobBody (40.25f), {} },
        { "another radius", juce::DropShadow (juce::Colours::black, 7, {}), knobBody(), {} },
        { "another offset", juce::DropShadow (juce::Colours::black, 6, { 0, 1 }), knobBody(), {} },
        { "a clip that cuts the area", base, knobBody(), { 0, 0, 50, 90 } },
    };

    // Each case must add exactly one entry, so its key differs from the keys of all earlier cases.
    size_t expected = 0;

    for (const auto& c : cases)
    {
        auto image = blankCanvas();
        draw (image, c.shadow, c.path, c.clip);
        EXPECT_EQ (cache->getEntries().size(), ++expected) << c.what;
    }

    // Only the winding rule changes here, and it alone must make a new key.
    juce::Path evenOdd = knobBody();
    evenOdd.setUsingNonZeroWinding (false);
    auto image = blankCanvas();
    draw (image, base, evenOdd);
    EXPECT_EQ (cache->getEntries().size(), ++expected) << "another winding rule";
}

TEST_F (ShadowCacheTest, AreaClippedToTwoPixelsDrawsNothingAndDoesNotTick)
{
    const juce::DropShadow shadow (juce::Colours::black, 4, {});
    // The shadow ends at x = 75; a clip starting at 78 grows by radius + 1 to 73: two pixels.
    const juce::Rectangle<int> clip { 78, 0, 40, 90 };
    ASSERT_EQ (qvl::ShadowCache::areaFor (shadow, knobBody(), clip).getWidth(), 2);

    auto image = blankCanvas();
    draw (image, shadow, knobBody(), clip);

    // An area this narrow is drawn without the cache: the tick stays at 0, no entry is made and
    // the canvas is untouched.
    EXPECT_EQ (cache->getTick(), 0u);
    EXPECT_TRUE (cache->getEntries().empty());
    EXPECT_TRUE (uitest::isFlatFill (image, image.getBounds(), ground, 0));

    // One pixel more is drawn.
    draw (image, shadow, knobBody(), clip.withX (77));
    // A clip at 77 grows to 72, giving a 3-pixel area, and this draw reaches the cache.
    EXPECT_EQ (cache->getTick(), 1u);
}

TEST_F (ShadowCacheTest, TwoHundredFiftySeventhShadowLeavesTheNewestHalfAndItself)
{
    const juce::DropShadow shadow (juce::Colours::black, 2, {});
    // 400 x 400 holds 10 px squares on a 20 px pitch: with i up to 256 they fill 16 columns and 17
    // rows, the last row at y = 320.
    auto image = blankCanvas (400, 400);

    for (int i = 0; i < 257; ++i)
    {
        juce::Path p;
        // Each i gives a square at its own position, so every draw is a miss.
        p.addRectangle ((float) (i % 16) * 20.0f, (float) (i / 16) * 20.0f, 10.0f, 10.0f);
        draw (image, shadow, p);

        // Up to 256 entries the map grows by one per draw; the 257th miss is the one that evicts.
        if (i < 256)
        {
            ASSERT_EQ (cache->getEntries().size(), (size_t) i + 1) << "draw " << i;
        }
    }

    // 256 old entries minus the 128 oldest, plus the new one, leaves 129.
    ASSERT_EQ (cache->getEntries().size(), 129u);
    EXPECT_EQ (cache->getTick(), 257u);

    std::vector<juce::uint32> uses;
    for (const auto& [key, entry] : cache->getEntries())
        uses.push_back (entry.lastUse);

    std::sort (uses.begin(), uses.end());
    // The kept stamps run from 129 to 256 (128 entries), plus 257 for the shadow just added.
    EXPECT_EQ (uses.front(), 129u) << "the 128 most recently used survive";
    EXPECT_EQ (uses.back(), 257u);
}

TEST_F (ShadowCacheTest, EvictionKeepsEntriesUsedAgainRecently)
{
    const juce::DropShadow shadow (juce::Colours::black, 2, {});
    auto image = blankCanvas (400, 400);
    // The same grid of squares as the previous test, so each index gives a new key.
    const auto square = [] (int i)
    {
        juce::Path p;
        p.addRectangle ((float) (i % 16) * 20.0f, (float) (i / 16) * 20.0f, 10.0f, 10.0f);
        return p;
    };

    for (int i = 0; i < 256; ++i)
        draw (image, shadow, square (i));

    // The oldest shadow is drawn again, so it is among the recent ones when the next miss evicts.
    draw (image, shadow, square (0));
    // This miss evicts; square 0 now carries stamp 257, so it is among the newest 128.
    draw (image, shadow, square (256));

    EXPECT_EQ (cache->getEntries().size(), 129u);
    const auto area = qvl::ShadowCache::areaFor (shadow, square (0), image.getBounds());
    // The key is rebuilt from the same inputs: the area with the whole canvas as clip, and the
    // native image type that `blankCanvas` images are created with.
    const auto key = qvl::ShadowCache::keyFor (area, shadow, juce::NativeImageType().getTypeID(), square (0));
    EXPECT_EQ (cache->getEntries().count (key), 1u);
}

// Pixel for pixel what JUCE's own DropShadow draws, on a miss and on a hit, with offsets,
// clips and translated contexts.
TEST_F (ShadowCacheTest, PixelsEqualJuceDropShadow)
{
    struct Case
    {
        const char* what;
        juce::DropShadow shadow;
        juce::Path path;
        juce::Rectangle<int> clip;
        juce::Point<int> origin;
        // Cases that give no scale draw at 1.
        float scale = 1.0f;
    };

    juce::Path glow;
    glow.addCentredArc (60.0f, 45.0f, 25.0f, 25.0f, 0.0f, -2.2f, 0.7f, true);
    juce::Path stroked;
    // A thick stroked arc with rounded ends, used as a glow outline that is neither convex nor
    // closed.
    juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (stroked, glow);

    const Case cases[] = {
        { "body shadow", juce::DropShadow (juce::Colour (0x8C000000), 7, {}), knobBody (40.0f, 30.0f, 31.3f), {}, {} },
        { "glow with offset", juce::DropShadow (juce::Colour (0xFF5DA8CD).withAlpha (0.6f), 12, { 3, -2 }), stroked, {}, {} },
        { "clipped through the middle", juce::DropShadow (juce::Colours::white, 10, {}), stroked, { 0, 0, 62, 90 }, {} },
        { "clipped top and bottom", juce::DropShadow (juce::Colours::red, 16, {}), knobBody(), { 0, 35, 120, 14 }, {} },
        { "translated context", juce::DropShadow (juce::Colours::black, 5, { 1, 1 }), knobBody(), {}, { -13, 7 } },
        // Where the clip starts inside the shadow, its first pixel there is laid as a run's first.
        { "clipped from the left through the middle", juce::DropShadow (juce::Colour (0x9940C0FF), 10, {}), stroked, { 61, 0, 59, 90 }, {} },
        { "half transparent, translated, clipped left and right", juce::DropShadow (juce::Colour (0x80FF8040), 12, {}), stroked, { 47, 0, 40, 90 }, { 3, -4 } },
        { "scaled context", juce::DropShadow (juce::Colour (0xFF5DA8CD).withAlpha (0.6f), 6, {}), knobBody (20.0f, 15.0f, 20.0f), {}, {}, 1.5f },
    };

    for (const auto& c : cases)
    {
        // Reference, miss and hit are painted through the same origin, transform and clip, so only
        // the shadow routine differs between them.
        const auto paint = [&] (auto&& drawShadow)
        {
            auto image = blankCanvas();
            juce::Graphics g (image);
            g.setOrigin (c.origin);
            g.addTransform (juce::AffineTransform::scale (c.scale));

            if (! c.clip.isEmpty())
                g.reduceClipRegion (c.clip);

            drawShadow (g);
            return image;
        };

        const auto reference = paint ([&] (juce::Graphics& g) { c.shadow.drawForPath (g, c.path); });
        // The first cached call renders the mask; the identical second call reads it back, so both
        // paths are checked against the reference.
        const auto miss = paint ([&] (juce::Graphics& g) { qvl::drawShadowForPath (g, c.shadow, c.path); });
        const auto hit = paint ([&] (juce::Graphics& g) { qvl::drawShadowForPath (g, c.shadow, c.path); });

        // The reference must have drawn more than 100 pixels, so the equality checks are not
        // comparing two blank canvases.
        EXPECT_GT (uitest::countPixelsNotMatching (reference, reference.getBounds(), ground, 0), 100) << c.what;
        EXPECT_EQ (differingPixels (reference, miss), 0) << c.what;
        EXPECT_EQ (differingPixels (reference, hit), 0) << c.what;
    }
}

TEST_F (ShadowCacheTest, EmptyPathGivesATransparentMask)
{
    auto image = blankCanvas();
    // An empty path's bounds sit at the origin: the area still reaches radius + 1 around it.
    draw (image, juce::DropShadow (juce::Colours::black, 5, { 20, 20 }), juce::Path());

    // With nothing to shadow, the mask is fully transparent and the canvas stays flat `ground`.
    EXPECT_TRUE (uitest::isFlatFill (image, image.getBounds(), ground, 0));
}

TEST_F (ShadowCacheTest, LastHolderFreesTheCache)
{
    {
        juce::SharedResourcePointer<qvl::ShadowCache> other;
        // Both pointers reach one object, and the count shows two holders while the inner one
        // lives.
        EXPECT_EQ (&*other, &*cache);
        EXPECT_EQ (cache.getReferenceCount(), 2);
    }
    // Once the inner holder is gone the count falls back to 1, so releasing the last holder is
    // what frees the cache.
    EXPECT_EQ (cache.getReferenceCount(), 1);
}

// A clip of several rectangles side by side starts runs where the renderer's fill through the mask
// would not: a glow there is off by at most one level in a channel, and only along those starts.
TEST_F (ShadowCacheTest, AClipOfRectanglesSideBySideIsAtMostOneLevelOff)
{
    juce::Path glow;
    glow.addCentredArc (60.0f, 45.0f, 25.0f, 25.0f, 0.0f, -2.2f, 0.7f, true);
    juce::Path stroked;
    juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (stroked, glow);
    const juce::DropShadow shadow (juce::Colour (0xFF5DA8CD).withAlpha (0.6f), 10, {});

    // Two rectangles meet at x = 50, so along that edge the clip starts runs in the middle of the
    // shadow.
    juce::RectangleList<int> clip;
    clip.add ({ 0, 0, 50, 90 });
    clip.add ({ 50, 20, 70, 50 });

    const auto paint = [&] (auto&& drawShadow)
    {
        auto image = blankCanvas();
        juce::Graphics g (image);
        g.reduceClipRegion (clip);
        drawShadow (g);
        return image;
    };

    const auto reference = paint ([&] (juce::Graphics& g) { shadow.drawForPath (g, stroked); });
    const auto cached = paint ([&] (juce::Graphics& g) { qvl::drawShadowForPath (g, shadow, stroked); });

    // The largest absolute difference in any red, green or blue channel over all pixels; alpha is
    // left out because the canvas is opaque.
    auto largest = 0;

    for (int y = 0; y < reference.getHeight(); ++y)
    {
        for (int x = 0; x < reference.getWidth(); ++x)
        {
            const auto a = reference.getPixelAt (x, y).getPixelARGB(), b = cached.getPixelAt (x, y).getPixelARGB();

            for (const auto& [p, q] : { std::pair { a.getRed(), b.getRed() }, std::pair { a.getGreen(), b.getGreen() },
                                        std::pair { a.getBlue(), b.getBlue() } })
                largest = juce::jmax (largest, std::abs ((int) p - (int) q));
        }
    }

    EXPECT_LE (largest, 1);
    // A real glow must show, or the bound of one level would hold trivially.
    EXPECT_GT (uitest::countPixelsNotMatching (reference, reference.getBounds(), ground, 0), 100);
}
