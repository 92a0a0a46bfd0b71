/*
 * Runs a signal through a VoiceProcessor in blocks of a host-like size and collects what comes
 * out. setParameter takes a plain value, converts it to the normalised range and notifies the
 * host, as an automation change would. runThrough reuses one buffer for every block and calls
 * afterBlock after each one, so a test can change parameters or read meters between blocks.
 */
#pragma once

#include "support/TestProcessor.h"

#include <functional>
#include <vector>

// Runs stereo (or mono) signals through a processor block by block, as a host would.
struct StereoSignal
{
    std::vector<float> left, right;
};

inline void setParameter (VoiceProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// afterBlock is called with the index of the block just processed.
inline StereoSignal runThrough (VoiceProcessor& processor, const StereoSignal& input, int blockSize,
                                const std::function<void (int)>& afterBlock = {}, int numChannels = 2)
{
    StereoSignal output { std::vector<float> (input.left.size()), std::vector<float> (input.left.size()) };
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    int block = 0;

    for (size_t start = 0; start < input.left.size(); start += (size_t) blockSize, ++block)
    {
        const auto count = (int) std::min ((size_t) blockSize, input.left.size() - start);
        // The last block may be shorter: a 1000-sample input in blocks of 512 runs one block of
        // 512, then one of 488. avoidReallocating keeps the buffer's memory when it shrinks.
        buffer.setSize (numChannels, count, false, false, true);

        for (int i = 0; i < count; ++i)
        {
            buffer.setSample (0, i, input.left[start + (size_t) i]);

            if (numChannels > 1)
                buffer.setSample (1, i, input.right[start + (size_t) i]);
        }

        processor.processBlock (buffer, midi);

        for (int i = 0; i < count; ++i)
        {
            output.left[start + (size_t) i] = buffer.getSample (0, i);
            // With one channel, the mono result is copied to both output sides, and the input's
            // right side is never read.
            output.right[start + (size_t) i] = buffer.getSample (numChannels > 1 ? 1 : 0, i);
        }

        if (afterBlock)
            afterBlock (block);
    }

    return output;
}
