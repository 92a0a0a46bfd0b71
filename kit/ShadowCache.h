#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>

namespace qvl
{
// Blurred drop-shadow masks, shared by every look-and-feel and shadow drawing of the process
// through juce::SharedResourcePointer. A mask depends only on geometry (area, radius, offset,
// path), never on colour: the colour is applied at each draw, so an animated glow reuses its mask.
class ShadowCache
{
public:
    struct Entry
    {
        juce::Image image; // single-channel, exactly the shadow's pixel area
        juce::uint32 lastUse = 0;
        // The mask in the colour it was last drawn in, from the column the clip started at.
        juce::Image coloured;
        juce::uint32 colour = 0;
        int firstColumn = -1;
    };

    // The key is already a hash.
    struct KeyHash
    {
        size_t operator() (juce::uint64 key) const noexcept { return (size_t) key; }
    };

    using Entries = std::unordered_map<juce::uint64, Entry, KeyHash>;

    ShadowCache();

    // Draws the shadow for the path through its cached mask, rendering the mask on a miss.
    void draw (juce::Graphics& g, const juce::DropShadow& shadow, const juce::Path& path);

    // The pixels a shadow covers: the path's bounds moved by the offset and grown by radius + 1,
    // within the clip grown by as much.
    static juce::Rectangle<int> areaFor (const juce::DropShadow& shadow, const juce::Path& path,
                                         juce::Rectangle<int> clip);

    // FNV-1a over the area, radius, offset, image type, winding rule and the path's elements.
    static juce::uint64 keyFor (juce::Rectangle<int> area, const juce::DropShadow& shadow, int imageType,
                                const juce::Path& path);

    const Entries& getEntries() const noexcept { return entries; }
    juce::uint32 getTick() const noexcept { return tick; }

    // Eviction halves the cache once it holds this many masks.
    static constexpr size_t capacity = 256;

private:
    static juce::Image renderMask (juce::Rectangle<int> area, const juce::DropShadow& shadow, const juce::Path& path);
    void evictOlderHalf();

    Entries entries;
    juce::uint32 tick = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShadowCache)
};

// Draws the shadow exactly as juce::DropShadow::drawForPath does, through the shared cache.
void drawShadowForPath (juce::Graphics& g, const juce::DropShadow& shadow, const juce::Path& path);
} // namespace qvl
