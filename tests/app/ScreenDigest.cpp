// Prints a digest of the pixels of a rectangle of the X screen (windows on it included), so that
// a shell test can tell whether part of a window changed:   screen_digest <x> <y> <width> <height>
// With "--save <file>" it also keeps the rectangle's pixels in the file; with "--compare <file>" it
// prints instead how many of its pixels differ from the kept ones by more than a few levels in a
// channel (what drawing the same picture from values that round a little differently can move),
// or all of them when the file holds another size.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
} // namespace

int main (int argc, char** argv)
{
    const auto mode = argc == 7 ? std::string (argv[5]) : std::string();

    if (argc != 5 && ! (argc == 7 && (mode == "--save" || mode == "--compare")))
    {
        std::fprintf (stderr, "usage: screen_digest <x> <y> <width> <height> [--save <file> | --compare <file>]\n");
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
