#include "kit/ShadowCache.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Masks are made as JUCE's own shadow makes its image: the default (native) image type.
const int maskImageType = juce::NativeImageType().getTypeID();

// The mask in a colour, from a column on, as premultiplied pixels that blend over what is there
// exactly as JUCE's renderer lays the colour through the mask where the clip starts at that column
// and runs to the mask's right: a full level lays the colour; the first pixel of a run of equal
// levels (and the one the clip starts at) the colour times level / 256; the rest of the run the
// colour times (level + 1) / 256.
void colourIn (juce::Image& coloured, const juce::Image& mask, juce::PixelARGB colour, int firstColumn)
{
    if (coloured.getBounds() != mask.getBounds())
        coloured = juce::Image (juce::Image::ARGB, mask.getWidth(), mask.getHeight(), false, juce::SoftwareImageType());

    // The colour at each scale from 0 to 256.
    const auto even = colour.getEvenBytes(), odd = colour.getOddBytes();
    juce::uint32 scaled[257];

    for (juce::uint32 scale = 0; scale <= 256; ++scale)
        scaled[scale] = ((scale * odd) & 0xff00ff00u) | (((scale * even) >> 8) & 0x00ff00ffu);

    const juce::Image::BitmapData from (mask, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (coloured, juce::Image::BitmapData::writeOnly);
    const auto width = mask.getWidth(), stride = from.pixelStride;

    for (int y = 0; y < mask.getHeight(); ++y)
    {
        const auto* levels = from.getLinePointer (y);
        auto* out = reinterpret_cast<juce::uint32*> (to.getLinePointer (y));
        auto previous = 0u;

        for (int x = 0; x < width; ++x)
        {
            const auto level = (juce::uint32) levels[x * stride];
            const auto scale = level >= 255u ? 256u : level == previous && x != firstColumn ? level + 1u : level;
            previous = level;
            out[x] = scaled[scale];
        }
    }
}

class Fnv1a
{
public:
    void add (juce::int32 value) noexcept
    {
        juce::uint32 bits;
        std::memcpy (&bits, &value, sizeof (bits));
        addBytesOf (bits);
    }

    void add (float value) noexcept
    {
        juce::uint32 bits;
        std::memcpy (&bits, &value, sizeof (bits));
        addBytesOf (bits);
    }

    juce::uint64 get() const noexcept { return hash; }

private:
    // Little-endian byte order, whatever the machine's.
    void addBytesOf (juce::uint32 bits) noexcept
    {
        for (int i = 0; i < 4; ++i)
        {
            hash ^= (bits >> (8 * i)) & 0xFFu;
            hash *= 0x100000001b3ull;
        }
    }

    juce::uint64 hash = 0xcbf29ce484222325ull;
};
} // namespace

namespace qvl
{
ShadowCache::ShadowCache()
{
    entries.max_load_factor (1.0f);
}

juce::Rectangle<int> ShadowCache::areaFor (const juce::DropShadow& shadow, const juce::Path& path,
                                           juce::Rectangle<int> clip)
{
    const auto margin = shadow.radius + 1;
    return (path.getBounds().getSmallestIntegerContainer() + shadow.offset)
        .expanded (margin)
        .getIntersection (clip.expanded (margin));
}

juce::uint64 ShadowCache::keyFor (juce::Rectangle<int> area, const juce::DropShadow& shadow, int imageType,
                                  const juce::Path& path)
{
    Fnv1a fnv;

    for (const auto value : { area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                              shadow.radius, shadow.offset.x, shadow.offset.y, imageType,
                              path.isUsingNonZeroWinding() ? 1 : 0 })
        fnv.add ((juce::int32) value);

    for (juce::Path::Iterator element (path); element.next();)
    {
        fnv.add ((juce::int32) element.elementType);

        for (const auto coordinate : { element.x1, element.y1, element.x2, element.y2, element.x3, element.y3 })
            fnv.add (coordinate);
    }

    return fnv.get();
}

juce::Image ShadowCache::renderMask (juce::Rectangle<int> area, const juce::DropShadow& shadow, const juce::Path& path)
{
    juce::Image mask (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true);

    // JUCE's own shadow in white, drawn where the area starts: the mask holds exactly its blur.
    juce::Graphics g (mask);
    g.setOrigin (-area.getPosition());
    juce::DropShadow (juce::Colours::white, shadow.radius, shadow.offset).drawForPath (g, path);

    return mask;
}

void ShadowCache::evictOlderHalf()
{
    std::vector<juce::uint32> uses;
    uses.reserve (entries.size());

    for (const auto& [key, entry] : entries)
        uses.push_back (entry.lastUse);

    const auto middle = uses.begin() + (std::ptrdiff_t) (uses.size() / 2);
    std::nth_element (uses.begin(), middle, uses.end());
    const auto median = *middle;

    for (auto it = entries.begin(); it != entries.end();)
        it = it->second.lastUse < median ? entries.erase (it) : std::next (it);
}

void ShadowCache::draw (juce::Graphics& g, const juce::DropShadow& shadow, const juce::Path& path)
{
    const auto area = areaFor (shadow, path, g.getClipBounds());

    if (area.getWidth() < 3 || area.getHeight() < 3)
        return;

    const auto key = keyFor (area, shadow, maskImageType, path);
    ++tick;

    auto found = entries.find (key);

    if (found != entries.end())
    {
        found->second.lastUse = tick;
    }
    else
    {
        auto mask = renderMask (area, shadow, path);

        if (entries.size() >= capacity)
            evictOlderHalf();

        found = entries.emplace (key, Entry { std::move (mask), tick, {}, 0, -1 }).first;
    }

    g.setColour (shadow.colour);

    // Untransformed, the mask is drawn in its colour as an image, which costs a fraction of the
    // fill through it, and gives the same pixels where the clip is one rectangle.
    if (juce::approximatelyEqual (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f))
    {
        auto& entry = found->second;
        const auto colour = shadow.colour.getPixelARGB();
        const auto firstColumn = juce::jmax (0, g.getClipBounds().getX() - area.getX());

        if (! entry.coloured.isValid() || entry.colour != colour.getNativeARGB() || entry.firstColumn != firstColumn)
        {
            colourIn (entry.coloured, entry.image, colour, firstColumn);
            entry.colour = colour.getNativeARGB();
            entry.firstColumn = firstColumn;
        }

        g.setOpacity (1.0f);
        g.drawImageAt (entry.coloured, area.getX(), area.getY());
        g.setColour (shadow.colour);
        return;
    }

    g.drawImageAt (found->second.image, area.getX(), area.getY(), true);
}

void drawShadowForPath (juce::Graphics& g, const juce::DropShadow& shadow, const juce::Path& path)
{
    juce::SharedResourcePointer<ShadowCache> cache;
    cache->draw (g, shadow, path);
}
} // namespace qvl
