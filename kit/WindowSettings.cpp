#include "kit/WindowSettings.h"

#include "platform/UserFolders.h"

#include <cmath>
#include <limits>

namespace pelk::settings
{
namespace
{
juce::File windowSettingsFile()
{
    return platform::userFolder (platform::UserFolder::applicationSupport)
        .getChildFile ("pelkaudio")
        .getChildFile ("Window.settings");
}

juce::String flagKey (const juce::String& scope, const juce::String& name)
{
    return name + "." + scope;
}

juce::String boundsKey (const juce::String& scope, const juce::String& name)
{
    return name + ".bounds." + scope;
}

// The whole text as one finite decimal number, else nothing.
std::optional<double> finiteNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    auto p = trimmed.getCharPointer();
    const auto start = p;

    if (p.isEmpty())
        return std::nullopt;

    const auto value = juce::CharacterFunctions::readDoubleValue (p);

    if (p == start || ! p.isEmpty() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

// Equal within double rounding error; infinities and NaNs only equal themselves.
bool approximatelyEqual (double a, double b)
{
    if (! std::isfinite (a) || ! std::isfinite (b))
        return a == b;

    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<double>::min()
        || difference <= std::numeric_limits<double>::epsilon() * std::max (std::abs (a), std::abs (b));
}
} // namespace

SettingsFile& file()
{
    static SettingsFile shared (windowSettingsFile());

    // The folder follows the user's home, looked up anew each time.
    shared.setFile (windowSettingsFile());
    return shared;
}

double zoomFor (const juce::String& name, double fallback)
{
    if (const auto text = file().getValue ("zoom." + name))
        if (const auto value = finiteNumber (*text))
            return *value;

    return fallback;
}

void saveZoom (const juce::String& name, double zoom)
{
    const auto rounded = std::nearbyint (zoom * 100.0) / 100.0;

    // A zoom that is no number would only read back as missing.
    if (! std::isfinite (rounded) || approximatelyEqual (zoomFor (name, -1.0), rounded))
        return;

    file().setValue ("zoom." + name, juce::var (rounded).toString());
}

bool flagFor (const juce::String& scope, const juce::String& name, bool fallback)
{
    if (const auto text = file().getValue (flagKey (scope, name)))
        if (const auto value = finiteNumber (*text))
            return std::trunc (*value) != 0.0;    // as JUCE reads a boolean: its integer part

    return fallback;
}

void saveFlag (const juce::String& scope, const juce::String& name, bool value)
{
    // A missing key reads as the opposite of the value, so it is always written.
    if (flagFor (scope, name, ! value) == value)
        return;

    file().setValue (flagKey (scope, name), value ? "1" : "0");
}

juce::Rectangle<int> boundsFor (const juce::String& scope, const juce::String& name)
{
    const auto text = file().getValue (boundsKey (scope, name)).value_or (juce::String()).trimStart();

    juce::StringArray tokens;
    tokens.addTokens (text, ",; \t\r\n", {});

    return { tokens[0].getIntValue(), tokens[1].getIntValue(), tokens[2].getIntValue(), tokens[3].getIntValue() };
}

void saveBounds (const juce::String& scope, const juce::String& name, juce::Rectangle<int> bounds)
{
    if (boundsFor (scope, name) == bounds)
        return;

    if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
        file().removeValue (boundsKey (scope, name));
    else
        file().setValue (boundsKey (scope, name), juce::String (bounds.getX()) + " " + juce::String (bounds.getY()) + " "
                                                      + juce::String (bounds.getWidth()) + " " + juce::String (bounds.getHeight()));
}
} // namespace pelk::settings
