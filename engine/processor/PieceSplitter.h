#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Cuts a host block into pieces of at most pieceSize samples and hands each to process, in order
// and in place: a piece longer than one is a view onto the host's own channel memory, so nothing
// is copied or allocated. Before a piece size is known nothing is processed at all.
template <typename Process>
void forEachPiece (juce::AudioBuffer<float>& block, int pieceSize, Process&& process)
{
    const auto numSamples = block.getNumSamples();

    if (pieceSize <= 0)
        return;

    if (numSamples <= pieceSize)
    {
        process (block);
        return;
    }

    for (int start = 0; start < numSamples; start += pieceSize)
    {
        juce::AudioBuffer<float> piece (block.getArrayOfWritePointers(), block.getNumChannels(), start,
                                        juce::jmin (pieceSize, numSamples - start));
        process (piece);
    }
}
