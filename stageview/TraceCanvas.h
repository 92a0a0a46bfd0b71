#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// A picture repainted every display frame, drawn by hand into an opaque image: a still picture
// copied in, then lines that run left to right (each x at most once, as a trace or a response
// curve does) filled to a level or stroked, solid or dashed, and horizontal bands; anti-aliased
// and kept inside a clip rectangle. It does what JUCE's path renderer would do with such lines for
// a fraction of the cost, as it needs no edge table: each pixel column meets only the few line
// segments over it. Coordinates are in the image's pixels. Message thread only.
class TraceCanvas
{
public:
    // Points in increasing x; a point whose x equals the one before makes a vertical step.
    using Line = std::vector<juce::Point<float>>;

    // Makes the canvas a copy of the picture and keeps what follows inside the clip. A software RGB
    // picture is copied as it is; any other is drawn, over black where it is transparent.
    void start (const juce::Image& picture, juce::Rectangle<int> clip);

    // The canvas as drawn so far (RGB, the picture's size), to draw on with a juce::Graphics too.
    const juce::Image& image() const noexcept { return canvas; }

    // Fills the area between the line and the horizontal level, on whichever side of it the line
    // runs, between the line's first and last x.
    void fillToLevel (const Line& line, float level, juce::Colour colour);

    // Strokes the line with round joints and ends; with dashes, only along the stretches of its
    // length that the pattern (on for dashOn, off for dashOff, from its start) leaves on.
    void stroke (const Line& line, float thickness, juce::Colour colour, float dashOn = 0.0f, float dashOff = 0.0f);

    // Fills the clip's whole width between the two heights.
    void fillBand (float top, float bottom, juce::Colour colour);

private:
    juce::Image canvas;
    juce::Rectangle<int> clip;
    // Scratch kept so a frame allocates nothing: the rows wholly inside a fill by column, and the
    // lengths along a dashed line to each of its points.
    std::vector<int> insideTop, insideBottom;
    std::vector<float> lengths;

    // A segment of a stroked line, with the rows it can reach.
    struct Segment
    {
        juce::Point<float> start, delta;
        float inverseSquared, length, along, low, high;
    };

    std::vector<Segment> segments;

    // A stroke's rows of one column at a time: how near each is to the line, and where along it.
    static constexpr int lanes = 4;
    using Floats = float __attribute__ ((vector_size (4 * sizeof (float))));
    std::vector<float> nearestRows, alongRows;
};
