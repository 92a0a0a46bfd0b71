#pragma once

#include <juce_core/juce_core.h>

// The peak lamp of a meter box: red while a peak at or above the red level came within the hold
// time, else amber likewise for the amber level, else off. Both holds count down alike, so after a
// single red peak they run out on the same tick and the lamp goes from red straight to off; amber
// follows red only after a later amber peak.
class PeakLamp
{
public:
    enum State { off = 0, amber = 1, red = 2 };

    PeakLamp (float amberLevel, float redLevel, float holdTime) noexcept
        : amberFrom (amberLevel), redFrom (redLevel), holdSeconds (holdTime)
    {
    }

    // The lamp after a tick that saw this peak (linear, not negative) and lasted this long.
    State update (float peak, float seconds) noexcept
    {
        amberHold = peak >= amberFrom ? holdSeconds : juce::jmax (amberHold - seconds, 0.0f);

        if (peak >= redFrom)
        {
            redHold = holdSeconds;
            return red;
        }

        if (redHold - seconds > 0.0f)
        {
            redHold -= seconds;
            return red;
        }

        redHold = 0.0f;
        return amberHold > 0.0f ? amber : off;
    }

private:
    const float amberFrom, redFrom, holdSeconds;
    float amberHold = 0.0f, redHold = 0.0f;
};
