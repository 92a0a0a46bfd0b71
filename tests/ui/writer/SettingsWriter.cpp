// Another program writing a shared settings file: writes keys <prefix>0 .. <prefix><count - 1>,
// one write each, so that tests can run several at once against one file.
#include "kit/SettingsFile.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: " << argv[0] << " <settings file> <key prefix> <count>\n";
        return 2;
    }

    pelk::SettingsFile file (juce::File (juce::String::fromUTF8 (argv[1])));
    const auto prefix = juce::String::fromUTF8 (argv[2]);
    const auto count = juce::String (argv[3]).getIntValue();

    for (int i = 0; i < count; ++i)
        if (! file.setValue (prefix + juce::String (i), juce::String (i)))
            return 1;

    return 0;
}
