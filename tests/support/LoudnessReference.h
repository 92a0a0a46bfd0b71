/*
 * Wraps libebur128 as the reference meter. The constructor opens one state that measures
 * momentary, short-term and integrated loudness and true peak. add feeds it frames, and the
 * readers query it between adds. The class owns the state and frees it on destruction; copying is
 * deleted, so the state is freed once.
 */
#pragma once

#include <ebur128.h>

#include <cmath>
#include <memory>
#include <vector>

// The reference loudness meter: an independent BS.1770 implementation fed interleaved frames.
class ReferenceMeter
{
public:
    ReferenceMeter (unsigned int channels, unsigned long sampleRate)
        : state (ebur128_init (channels, sampleRate, EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK)),
          numChannels (channels)
    {
    }

    ~ReferenceMeter()
    {
        auto* raw = state;
        ebur128_destroy (&raw);
    }

    ReferenceMeter (const ReferenceMeter&) = delete;
    ReferenceMeter& operator= (const ReferenceMeter&) = delete;

    void add (const std::vector<float>& interleaved)
    {
        // The frame count is the float count divided by the channel count, so 1001 floats over 2
        // channels add 500 frames.
        ebur128_add_frames_float (state, interleaved.data(), interleaved.size() / numChannels);
    }

    double momentary() const { return read (ebur128_loudness_momentary); }
    double shortTerm() const { return read (ebur128_loudness_shortterm); }
    double integrated() const { return read (ebur128_loudness_global); }

    // Largest true peak over the channels, dBTP.
    double truePeakDb() const
    {
        double largest = 0.0;

        for (unsigned int c = 0; c < numChannels; ++c)
        {
            double peak = 0.0;
            ebur128_true_peak (state, c, &peak);
            largest = std::max (largest, peak);
        }

        // The peak is a linear gain, so 0.5 gives about -6.02 dBTP.
        return 20.0 * std::log10 (largest);
    }

private:
    double read (int (*function) (ebur128_state*, double*)) const
    {
        double value = 0.0;
        function (state, &value);
        return value;
    }

    ebur128_state* state;
    unsigned int numChannels;
};
