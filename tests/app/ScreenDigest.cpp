// Prints a digest of the pixels of a rectangle of the X screen (windows on it included), so that
// a shell test can tell whether part of a window changed:   screen_digest <x> <y> <width> <height>
// With "--save <file>" it also keeps the rectangle's pixels in the file; with "--compare <file>" it
// prints instead how many of its pixels differ from the kept ones by more than a few levels in a
// channel (what drawing the same picture from values that round a little differently can move),
// or all of them when the file holds another size; with "--png <file>" it also writes the
// rectangle as a PNG picture.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr int levelsOfRounding = 8;

std::vector<unsigned char> pixelsOf (XImage& image, unsigned width, unsigned height)
{
    std::vector<unsigned char> pixels;
    pixels.reserve ((size_t) width * height * 3);

    for (unsigned row = 0; row < height; ++row)
    {
        for (unsigned column = 0; column < width; ++column)
        {
            const auto pixel = XGetPixel (&image, (int) column, (int) row);
            pixels.push_back ((unsigned char) ((pixel >> 16) & 0xff));
            pixels.push_back ((unsigned char) ((pixel >> 8) & 0xff));
            pixels.push_back ((unsigned char) (pixel & 0xff));
        }
    }

    return pixels;
}

void putBigEndian (std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back ((char) ((value >> shift) & 0xff));
}

void putChunk (std::string& out, const char* type, const std::string& data)
{
    putBigEndian (out, (std::uint32_t) data.size());
    const auto start = out.size();
    out.append (type, 4);
    out += data;
    putBigEndian (out, (std::uint32_t) crc32 (0, reinterpret_cast<const Bytef*> (out.data() + start), (uInt) (out.size() - start)));
}

// Eight-bit RGB, each row unfiltered.
bool writePng (const char* path, const std::vector<unsigned char>& pixels, unsigned width, unsigned height)
{
    std::string rows;
    rows.reserve ((size_t) height * (width * 3 + 1));

    for (unsigned row = 0; row < height; ++row)
    {
        rows.push_back (0);
        rows.append (reinterpret_cast<const char*> (pixels.data()) + (size_t) row * width * 3, (size_t) width * 3);
    }

    auto packedSize = compressBound ((uLong) rows.size());
    std::string packed (packedSize, '\0');

    if (compress2 (reinterpret_cast<Bytef*> (packed.data()), &packedSize, reinterpret_cast<const Bytef*> (rows.data()),
                   (uLong) rows.size(), 9) != Z_OK)
        return false;

    packed.resize (packedSize);

    std::string header;
    putBigEndian (header, width);
    putBigEndian (header, height);
    header += std::string ("\x08\x02\x00\x00\x00", 5);

    std::string png ("\x89PNG\r\n\x1a\n", 8);
    putChunk (png, "IHDR", header);
    putChunk (png, "IDAT", packed);
    putChunk (png, "IEND", {});

    std::ofstream out (path, std::ios::binary);
    out.write (png.data(), (std::streamsize) png.size());
    return (bool) out;
}
} // namespace

int main (int argc, char** argv)
{
    const auto mode = argc == 7 ? std::string (argv[5]) : std::string();

    if (argc != 5 && ! (argc == 7 && (mode == "--save" || mode == "--compare" || mode == "--png")))
    {
        std::fprintf (stderr, "usage: screen_digest <x> <y> <width> <height> [--save <file> | --compare <file> | --png <file>]\n");
        return 2;
    }

    const auto x = std::atoi (argv[1]), y = std::atoi (argv[2]);
    const auto width = (unsigned) std::atoi (argv[3]), height = (unsigned) std::atoi (argv[4]);
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr || width == 0 || height == 0)
        return 1;

    auto* image = XGetImage (display, DefaultRootWindow (display), x, y, width, height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return 1;

    const auto pixels = pixelsOf (*image, width, height);
    XDestroyImage (image);
    XCloseDisplay (display);

    if (mode == "--compare")
    {
        std::ifstream in (argv[6], std::ios::binary);
        const std::vector<unsigned char> kept ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        auto differing = (size_t) width * height;

        if (kept.size() == pixels.size())
        {
            differing = 0;

            for (size_t i = 0; i < pixels.size(); i += 3)
                for (size_t c = i; c < i + 3; ++c)
                    if (std::abs ((int) pixels[c] - (int) kept[c]) > levelsOfRounding)
                    {
                        ++differing;
                        break;
                    }
        }

        std::printf ("%zu\n", differing);
        return 0;
    }

    if (mode == "--png" && ! writePng (argv[6], pixels, width, height))
        return 1;

    if (mode == "--save")
    {
        std::ofstream out (argv[6], std::ios::binary);
        out.write (reinterpret_cast<const char*> (pixels.data()), (std::streamsize) pixels.size());

        if (! out)
            return 1;
    }

    // FNV-1a over the pixel values.
    std::uint64_t digest = 14695981039346656037ull;

    for (const auto value : pixels)
        digest = (digest ^ value) * 1099511628211ull;

    std::printf ("%016llx\n", (unsigned long long) digest);
    return 0;
}
