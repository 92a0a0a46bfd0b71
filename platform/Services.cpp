/*
 * Picks the services in use: the replacement set by the latest live ScopedServices, otherwise this
 * system's own, created on first need and kept for the program's life.
 */
#include "platform/Services.h"

namespace platform
{
namespace
{
Services*& replacement()
{
    static Services* current = nullptr;
    return current;
}
} // namespace

Services& services()
{
    if (auto* r = replacement())
        return *r;

    static const std::unique_ptr<Services> native = createNativeServices();
    return *native;
}

ScopedServices::ScopedServices (Services& r) : previous (replacement())
{
    replacement() = &r;
}

ScopedServices::~ScopedServices()
{
    replacement() = previous;
}
} // namespace platform
