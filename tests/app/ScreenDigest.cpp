// Prints a digest of the pixels of a rectangle of the X screen (windows on it included), so that
// a shell test can tell whether part of a window changed:   screen_digest <x> <y> <width> <height>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf (stderr, "usage: screen_digest <x> <y> <width> <height>\n");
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

    // FNV-1a over the pixel values.
    std::uint64_t digest = 14695981039346656037ull;

    for (unsigned row = 0; row < height; ++row)
    {
        for (unsigned column = 0; column < width; ++column)
        {
            auto pixel = (std::uint64_t) XGetPixel (image, (int) column, (int) row);

            for (int byte = 0; byte < 4; ++byte, pixel >>= 8)
                digest = (digest ^ (pixel & 0xff)) * 1099511628211ull;
        }
    }

    std::printf ("%016llx\n", (unsigned long long) digest);
    XDestroyImage (image);
    XCloseDisplay (display);
    return 0;
}
