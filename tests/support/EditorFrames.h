#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Stands in for an editor's window, without a window: each frame ticks the editor's content as
// its timer would, then paints what the tick asked to be repainted as JUCE's Linux window does
// before the next frame (every area asked for since the last paint, cleared, then the window's
// component painted with its clip reduced to those areas). For the benchmarks of what an editor
// costs, and for tests that what an editor repaints is all that changed.
//
// It listens where a window would: on the top-level component, which must be visible and have
// no window of its own, through the hook JUCE gives a component's cached image.
class EditorFrames
{
public:
    EditorFrames (juce::Component& top, std::function<void()> tickToUse)
        : window (top), tick (std::move (tickToUse))
    {
        jassert (window.isVisible() && window.getPeer() == nullptr);

        auto owned = std::make_unique<Recorder> (window);
        recorder = owned.get();
        window.setCachedComponentImage (owned.release());

        picture = juce::Image (juce::Image::ARGB, juce::jmax (1, window.getWidth()), juce::jmax (1, window.getHeight()), true);
        recorder->pending.add (window.getLocalBounds());
    }

    ~EditorFrames() { window.setCachedComponentImage (nullptr); }

    // One frame: the tick, then the paint of what it asked for.
    void frame()
    {
        tick();
        paintPending();
    }

    // Paints what is waiting (everything, before the first frame) without a tick.
    void paintPending()
    {
        painted.swapWith (recorder->pending);
        recorder->pending.clear();

        if (painted.isEmpty())
            return;

        for (const auto& area : painted)
            picture.clear (area);

        juce::Graphics g (picture);
        g.reduceClipRegion (painted);
        window.paintEntireComponent (g, true);
    }

    // The window as painted so far, frame by frame.
    const juce::Image& getPicture() const noexcept { return picture; }

    // The areas the last paint covered, and their pixels.
    const juce::RectangleList<int>& lastPainted() const noexcept { return painted; }

    juce::int64 pixelsPainted() const
    {
        juce::int64 pixels = 0;

        for (const auto& area : painted)
            pixels += (juce::int64) area.getWidth() * area.getHeight();

        return pixels;
    }

private:
    // Collects the areas asked for, in the top-level component's space, and stops them there.
    struct Recorder : juce::CachedComponentImage
    {
        explicit Recorder (juce::Component& c) : component (c) {}

        void paint (juce::Graphics&) override {}
        void releaseResources() override {}

        bool invalidateAll() override
        {
            pending.add (component.getLocalBounds());
            return false;
        }

        bool invalidate (const juce::Rectangle<int>& area) override
        {
            pending.add (area.getIntersection (component.getLocalBounds()));
            return false;
        }

        juce::Component& component;
        juce::RectangleList<int> pending;
    };

    juce::Component& window;
    std::function<void()> tick;
    Recorder* recorder = nullptr;
    juce::Image picture;
    juce::RectangleList<int> painted;
};
