#pragma once

#include "support/Signals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

// Running audio through a processor block by block, as a host does.
struct Stereo
{
    Signal left, right;

    size_t size() const noexcept { return left.size(); }
};

inline Stereo both (const Signal& mono)
{
    return { mono, mono };
}

// The sizes of a run's blocks: one size throughout, a list taken in turn, or any rule.
class BlockSizes
{
public:
    BlockSizes (int size) : next ([size] { return size; }) {}
    BlockSizes (std::initializer_list<int> sizes) : BlockSizes (std::vector<int> (sizes)) {}
    BlockSizes (std::vector<int> sizes) : next ([sizes, k = size_t { 0 }]() mutable { return sizes[k++ % sizes.size()]; }) {}
    BlockSizes (std::function<int()> rule) : next (std::move (rule)) {}

    int operator()() { return next(); }

private:
    std::function<int()> next;
};

// What a run does between blocks, given the block's index.
struct BlockHooks
{
    std::function<void (int block)> beforeBlock, afterBlock;
};

inline BlockHooks beforeEach (std::function<void (int block)> hook) { return { std::move (hook), {} }; }
inline BlockHooks afterEach (std::function<void (int block)> hook) { return { {}, std::move (hook) }; }

// Runs the input through the processor in place on the output's own memory, as a host would. With one
// channel only the left side goes through, and the output's right side repeats its left.
inline Stereo run (juce::AudioProcessor& processor, const Stereo& input, BlockSizes sizes, const BlockHooks& hooks = {},
                   int numChannels = 2)
{
    auto output = input;
    float* channels[] { output.left.data(), output.right.data() };
    juce::MidiBuffer midi;
    int block = 0;

    for (size_t start = 0; start < output.size(); ++block)
    {
        const auto n = std::min ((size_t) sizes(), output.size() - start);
        juce::AudioBuffer<float> buffer (channels, numChannels, (int) start, (int) n);

        if (hooks.beforeBlock)
            hooks.beforeBlock (block);

        processor.processBlock (buffer, midi);

        if (hooks.afterBlock)
            hooks.afterBlock (block);

        start += n;
    }

    if (numChannels == 1)
        output.right = output.left;

    return output;
}
