#pragma once

// What tells one deliverable from another. The application has an empty stage prefix: it exposes
// every parameter and holds none.
struct BuildConstants
{
    const char* pluginName;
    const char* stagePrefix;
    const char* stageTitle;
    int contentWidth;

    bool isPlugin() const noexcept { return stagePrefix[0] != 0; }
};
