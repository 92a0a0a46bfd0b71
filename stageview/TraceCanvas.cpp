#include "stageview/TraceCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// One colour laid over pixels, as JUCE's renderer lays it: the premultiplied colour plus the
// pixel times 256 less its alpha, over 256; a part covered is laid with that part of the colour.
struct Ink
{
    explicit Ink (juce::Colour colour)
    {
        const auto p = colour.getPixelARGB();
        r = p.getRed();
        g = p.getGreen();
        b = p.getBlue();
        a = p.getAlpha();

        // The colour's bytes in the pixels' memory order, repeated from each of the three phases
        // a block of sixteen bytes can start at.
        juce::PixelRGB pixel;
        pixel.setARGB (255, (juce::uint8) r, (juce::uint8) g, (juce::uint8) b);
        std::memcpy (order, &pixel, 3);

        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 16; ++i)
                phases[k][i] = order[(k + i) % 3];
    }

    void over (juce::PixelRGB& pixel) const noexcept
    {
        const auto keep = 256u - a;
        pixel.setARGB (255, (juce::uint8) (r + ((pixel.getRed() * keep) >> 8)), (juce::uint8) (g + ((pixel.getGreen() * keep) >> 8)),
                       (juce::uint8) (b + ((pixel.getBlue() * keep) >> 8)));
    }

    void over (juce::PixelRGB& pixel, float coverage) const noexcept
    {
        if (coverage >= 0.999f)
        {
            over (pixel);
            return;
        }

        if (! (coverage > 0.001f))
            return;

        const auto part = (juce::uint32) (coverage * 255.0f + 0.5f);
        const auto keep = 256u - ((a * part) >> 8);
        pixel.setARGB (255, (juce::uint8) (((r * part) >> 8) + ((pixel.getRed() * keep) >> 8)),
                       (juce::uint8) (((g * part) >> 8) + ((pixel.getGreen() * keep) >> 8)),
                       (juce::uint8) (((b * part) >> 8) + ((pixel.getBlue() * keep) >> 8)));
    }

    // Lays the ink over a run of pixels side by side, sixteen bytes at a time.
    void overRun (juce::uint8* bytes, int pixels) const noexcept
    {
        const auto keep = (juce::uint16) (256u - a);
        const auto count = 3 * pixels;
        auto i = 0, phase = 0;

        for (; i + 16 <= count; i += 16, phase = phase == 2 ? 0 : phase + 1)
        {
            Bytes v;
            std::memcpy (&v, bytes + i, sizeof (v));
            const auto kept = (__builtin_convertvector (v, Words) * keep) >> 8;
            v = __builtin_convertvector (kept, Bytes) + phases[phase];
            std::memcpy (bytes + i, &v, sizeof (v));
        }

        for (; i < count; ++i)
            bytes[i] = (juce::uint8) (order[i % 3] + ((bytes[i] * keep) >> 8));
    }

    using Bytes = juce::uint8 __attribute__ ((vector_size (16)));
    using Words = juce::uint16 __attribute__ ((vector_size (32)));

    juce::uint32 r, g, b, a;
    juce::uint8 order[3];
    Bytes phases[3];
};

// The pixels of an RGB image, written in place.
struct Pixels
{
    explicit Pixels (const juce::Image& image)
        : data (image, juce::Image::BitmapData::readWrite)
    {
    }

    juce::PixelRGB& at (int x, int y) const noexcept { return *reinterpret_cast<juce::PixelRGB*> (data.getPixelPointer (x, y)); }

    juce::Image::BitmapData data;
};

// The integral of min (max (v, 0), 1) from 0 to v.
float rampIntegral (float v) noexcept
{
    return v <= 0.0f ? 0.0f : v < 1.0f ? 0.5f * v * v : v - 0.5f;
}

// The part of pixel row r below height y (0 to 1), averaged over heights from ya to yb.
float belowAveraged (float r, float ya, float yb) noexcept
{
    const auto va = r + 1.0f - ya, vb = r + 1.0f - yb;

    if (std::abs (ya - yb) < 1.0e-4f)
        return juce::jlimit (0.0f, 1.0f, 0.5f * (va + vb));

    return (rampIntegral (va) - rampIntegral (vb)) / (yb - ya);
}

// A piece of line inside one pixel column, not crossing the level.
struct Piece
{
    float width, ya, yb;
};

bool isFinite (juce::Point<float> p) noexcept
{
    return std::isfinite (p.x) && std::isfinite (p.y);
}
} // namespace

void TraceCanvas::start (const juce::Image& picture, juce::Rectangle<int> clipArea)
{
    // A software image, so that its pixels are three bytes each on every platform.
    if (! canvas.isValid() || canvas.getBounds() != picture.getBounds())
        canvas = juce::Image (juce::Image::RGB, picture.getWidth(), picture.getHeight(), false, juce::SoftwareImageType());

    if (picture.getFormat() == juce::Image::RGB && picture.getPixelData()->createType()->getTypeID() == juce::SoftwareImageType().getTypeID())
    {
        const juce::Image::BitmapData from (picture, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (canvas, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < canvas.getHeight(); ++y)
            std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) (canvas.getWidth() * to.pixelStride));
    }
    else
    {
        // Through JUCE's renderer, whatever is transparent in it over black.
        juce::Graphics g (canvas);
        g.fillAll (juce::Colours::black);
        g.drawImageAt (picture, 0, 0);
    }

    clip = clipArea.getIntersection (canvas.getBounds());
}

void TraceCanvas::fillToLevel (const Line& line, float level, juce::Colour colour)
{
    if (line.size() < 2 || clip.isEmpty() || ! std::isfinite (level)
        || ! std::all_of (line.begin(), line.end(), isFinite))
        return;

    const Pixels pixels (canvas);
    const Ink fill (colour);
    const auto width = (size_t) canvas.getWidth();
    insideTop.resize (width);
    insideBottom.resize (width);

    const auto first = juce::jmax (clip.getX(), (int) std::floor (line.front().x));
    const auto last = juce::jmin (clip.getRight(), (int) std::ceil (line.back().x));
    size_t segment = 0;
    Piece pieces[8];

    // Column by column, the pixels the line's edge or the level's edge cuts; the rows wholly
    // inside the area are noted, and filled afterwards in blocks of columns.
    for (int c = first; c < last; ++c)
    {
        const auto left = (float) c, right = (float) c + 1.0f;
        insideTop[(size_t) c] = insideBottom[(size_t) c] = 0;

        while (segment + 2 < line.size() && line[segment + 1].x <= left)
            ++segment;

        // The pieces of the line over this column, split where the line crosses the level.
        int numPieces = 0;
        auto cover = 0.0f, lineTop = std::numeric_limits<float>::max(), lineBottom = std::numeric_limits<float>::lowest();

        for (auto j = segment; j + 1 < line.size() && line[j].x < right && numPieces + 2 <= (int) std::size (pieces); ++j)
        {
            const auto a = line[j], b = line[j + 1];
            const auto xa = juce::jmax (a.x, left), xb = juce::jmin (b.x, right);

            if (! (xb > xa))
                continue;

            const auto slope = (b.y - a.y) / (b.x - a.x);
            const auto ya = a.y + slope * (xa - a.x), yb = a.y + slope * (xb - a.x);
            lineTop = juce::jmin (lineTop, ya, yb);
            lineBottom = juce::jmax (lineBottom, ya, yb);
            cover += xb - xa;

            if ((ya - level) * (yb - level) < 0.0f)
            {
                const auto split = (level - ya) / (yb - ya) * (xb - xa);
                pieces[numPieces++] = { split, ya, level };
                pieces[numPieces++] = { xb - xa - split, level, yb };
            }
            else
            {
                pieces[numPieces++] = { xb - xa, ya, yb };
            }
        }

        if (numPieces == 0)
            continue;

        // The rows between the line and the level in the whole column (none where the line
        // crosses the level here).
        auto inside = std::pair { 0, 0 };

        if (lineBottom <= level)
            inside = { (int) std::ceil (lineBottom), (int) std::floor (level) };
        else if (lineTop >= level)
            inside = { (int) std::ceil (level), (int) std::floor (lineTop) };

        inside.first = juce::jmax (inside.first, clip.getY());
        inside.second = juce::jmin (inside.second, clip.getBottom());

        if (inside.second > inside.first)
        {
            if (cover >= 0.999f)
            {
                insideTop[(size_t) c] = inside.first;
                insideBottom[(size_t) c] = inside.second;
            }
            else
            {
                for (auto r = inside.first; r < inside.second; ++r)
                    fill.over (pixels.at (c, r), cover);
            }
        }

        const auto top = juce::jmax (clip.getY(), (int) std::floor (juce::jmin (lineTop, level)));
        const auto bottom = juce::jmin (clip.getBottom(), (int) std::ceil (juce::jmax (lineBottom, level)));

        const auto cut = [&] (int from, int to)
        {
            for (auto r = from; r < to; ++r)
            {
                const auto row = (float) r;
                const auto levelBelow = juce::jlimit (0.0f, 1.0f, row + 1.0f - level);
                auto coverage = 0.0f;

                for (int k = 0; k < numPieces; ++k)
                    coverage += pieces[k].width * std::abs (belowAveraged (row, pieces[k].ya, pieces[k].yb) - levelBelow);

                fill.over (pixels.at (c, r), coverage);
            }
        };

        if (inside.second > inside.first)
        {
            cut (top, inside.first);
            cut (inside.second, bottom);
        }
        else
        {
            cut (top, bottom);
        }
    }

    // The inside rows: where a block's columns are all inside, a row of the block at a time;
    // the rest of each column's inside rows one pixel at a time.
    constexpr int block = 16;

    for (auto from = first; from < last; from += block)
    {
        const auto to = juce::jmin (from + block, last);
        auto sharedTop = clip.getY(), sharedBottom = clip.getBottom();

        for (auto c = from; c < to; ++c)
        {
            sharedTop = juce::jmax (sharedTop, insideTop[(size_t) c]);
            sharedBottom = juce::jmin (sharedBottom, insideBottom[(size_t) c]);
        }

        if (sharedBottom <= sharedTop)
            sharedTop = sharedBottom = clip.getY();

        for (auto r = sharedTop; r < sharedBottom; ++r)
            fill.overRun (pixels.data.getPixelPointer (from, r), to - from);

        for (auto c = from; c < to; ++c)
        {
            for (auto r = insideTop[(size_t) c]; r < juce::jmin (insideBottom[(size_t) c], sharedTop); ++r)
                fill.over (pixels.at (c, r));

            for (auto r = juce::jmax (insideTop[(size_t) c], sharedBottom); r < insideBottom[(size_t) c]; ++r)
                fill.over (pixels.at (c, r));
        }
    }
}

void TraceCanvas::stroke (const Line& line, float thickness, juce::Colour colour, float dashOn, float dashOff)
{
    if (line.size() < 2 || clip.isEmpty() || ! (thickness > 0.0f) || ! std::isfinite (thickness)
        || ! std::all_of (line.begin(), line.end(), isFinite))
        return;

    const auto dashed = dashOn > 0.0f && dashOff > 0.0f;
    const auto period = dashOn + dashOff;

    if (dashed)
    {
        lengths.resize (line.size());
        lengths[0] = 0.0f;

        for (size_t i = 1; i < line.size(); ++i)
            lengths[i] = lengths[i - 1] + line[i - 1].getDistanceFrom (line[i]);
    }

    const Pixels pixels (canvas);
    const Ink ink (colour);
    const auto half = 0.5f * thickness;
    // A pixel whose centre lies this far from the line or further gets nothing.
    const auto reach = half + 0.5f;

    const auto first = juce::jmax (clip.getX(), (int) std::floor (line.front().x - reach));
    const auto last = juce::jmin (clip.getRight(), (int) std::ceil (line.back().x + reach));

    // The segments, each worked out once: where it starts, its run, the inverse of its length
    // squared, its length, how far along the line it starts and the rows it can reach.
    segments.resize (line.size() - 1);

    for (size_t j = 0; j + 1 < line.size(); ++j)
    {
        auto& n = segments[j];
        n.start = line[j];
        n.delta = line[j + 1] - n.start;
        const auto squared = n.delta.x * n.delta.x + n.delta.y * n.delta.y;
        n.inverseSquared = squared > 0.0f ? 1.0f / squared : 0.0f;
        n.length = std::sqrt (squared);
        n.along = dashed ? lengths[j] : 0.0f;
        n.low = juce::jmin (n.start.y, n.start.y + n.delta.y) - reach;
        n.high = juce::jmax (n.start.y, n.start.y + n.delta.y) + reach;
    }

    // Per column, the nearest distance (squared) of each row's centre to the line and how far along
    // the line that nearest point lies; worked out segment by segment, four rows at a time.
    const auto rowsAtMost = (size_t) clip.getHeight() + lanes;
    nearestRows.resize (rowsAtMost);
    alongRows.resize (rowsAtMost);
    const auto farAway = reach * reach;
    const Floats centres { 0.5f, 1.5f, 2.5f, 3.5f };
    size_t segment = 0;

    for (int c = first; c < last; ++c)
    {
        const auto cx = (float) c + 0.5f;

        while (segment + 2 < line.size() && line[segment + 1].x < cx - reach)
            ++segment;

        // The segments near this column, and the rows they can reach.
        auto end = segment;
        auto top = std::numeric_limits<float>::max(), bottom = std::numeric_limits<float>::lowest();

        for (; end + 1 < line.size() && line[end].x <= cx + reach; ++end)
        {
            top = juce::jmin (top, segments[end].low);
            bottom = juce::jmax (bottom, segments[end].high);
        }

        const auto rowFrom = juce::jmax (clip.getY(), (int) std::floor (top));
        const auto rowTo = juce::jmin (clip.getBottom(), (int) std::ceil (bottom));

        if (rowTo <= rowFrom)
            continue;

        std::fill (nearestRows.begin(), nearestRows.begin() + (rowTo - rowFrom), farAway);

        // Each segment in turn over the rows it can reach, keeping a row's nearest point: the same
        // sums, in the same order, as one row at a time over every segment, so the same pixels.
        for (auto j = segment; j < end; ++j)
        {
            // The segment's values in every lane, held apart from the rows' memory.
            const auto& n = segments[j];
            const auto startX = n.start.x, runX = n.delta.x;
            const Floats startY = Floats {} + n.start.y, runY = Floats {} + n.delta.y, inverse = Floats {} + n.inverseSquared,
                         length = Floats {} + n.length, along = Floats {} + n.along, low = Floats {} + n.low, high = Floats {} + n.high;
            const auto acrossX = (cx - startX) * runX;

            // A row or two either side of those it reaches; the test of each row below is exact.
            const auto rowNear = [rowFrom, rowTo] (float y) { return (int) juce::jlimit ((float) rowFrom - 2.0f, (float) rowTo + 2.0f, y); };
            const auto from = juce::jmax (rowFrom, rowNear (n.low) - 2), to = juce::jmin (rowTo, rowNear (n.high) + 2);
            auto* nearestData = nearestRows.data() + (from - rowFrom);
            auto* alongData = alongRows.data() + (from - rowFrom);

            for (auto r = from; r < to; r += lanes, nearestData += lanes, alongData += lanes)
            {
                const auto centreY = (float) r + centres;
                Floats nearest, alongNearest;
                std::memcpy (&nearest, nearestData, sizeof (nearest));
                std::memcpy (&alongNearest, alongData, sizeof (alongNearest));

                auto t = (acrossX + (centreY - startY) * runY) * inverse;
                t = t < 0.0f ? Floats {} : (1.0f < t ? Floats {} + 1.0f : t);
                const auto dx = cx - (startX + runX * t), dy = centreY - (startY + runY * t);
                const auto distance = dx * dx + dy * dy;
                const auto closer = ! (centreY < low || centreY > high) && distance < nearest;
                nearest = closer ? distance : nearest;
                alongNearest = closer ? along + t * length : alongNearest;

                std::memcpy (nearestData, &nearest, sizeof (nearest));
                std::memcpy (alongData, &alongNearest, sizeof (alongNearest));
            }
        }

        for (auto r = rowFrom; r < rowTo; ++r)
        {
            const auto nearest = nearestRows[(size_t) (r - rowFrom)];

            if (nearest >= farAway)
                continue;

            auto coverage = juce::jlimit (0.0f, 1.0f, reach - std::sqrt (nearest));

            if (dashed)
            {
                // Within the dash, fading over half a pixel at each end.
                const auto along = alongRows[(size_t) (r - rowFrom)];
                const auto phase = along - period * std::floor (along / period);
                const auto inDash = juce::jmax (juce::jmin (phase, dashOn - phase), phase - period);
                coverage *= juce::jlimit (0.0f, 1.0f, inDash + 0.5f);
            }

            ink.over (pixels.at (c, r), coverage);
        }
    }
}

void TraceCanvas::fillBand (float top, float bottom, juce::Colour colour)
{
    if (clip.isEmpty() || ! (bottom > top) || ! std::isfinite (top) || ! std::isfinite (bottom))
        return;

    const Pixels pixels (canvas);
    const Ink fill (colour);
    const auto rowFrom = juce::jmax (clip.getY(), (int) std::floor (top));
    const auto rowTo = juce::jmin (clip.getBottom(), (int) std::ceil (bottom));

    for (auto r = rowFrom; r < rowTo; ++r)
    {
        const auto coverage = juce::jmin ((float) r + 1.0f, bottom) - juce::jmax ((float) r, top);

        for (auto c = clip.getX(); c < clip.getRight(); ++c)
            fill.over (pixels.at (c, r), coverage);
    }
}
