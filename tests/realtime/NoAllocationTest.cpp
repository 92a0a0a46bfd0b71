#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <thread>

// Every allocation of this program passes through these wrappers (the linker wraps the C
// allocator; the global operator new below uses it). They count only while a test arms them on
// its own thread, around processBlock.
namespace
{
thread_local bool armed = false;
thread_local int allocations = 0;

void count() noexcept
{
    if (armed)
        ++allocations;
}

struct ArmedScope
{
    ArmedScope() { allocations = 0; armed = true; }
    ~ArmedScope() { armed = false; }
};
} // namespace

extern "C"
{
void* __real_malloc (std::size_t);
void* __real_calloc (std::size_t, std::size_t);
void* __real_realloc (void*, std::size_t);
void* __real_aligned_alloc (std::size_t, std::size_t);
int __real_posix_memalign (void**, std::size_t, std::size_t);

void* __wrap_malloc (std::size_t size) { count(); return __real_malloc (size); }
void* __wrap_calloc (std::size_t n, std::size_t size) { count(); return __real_calloc (n, size); }
void* __wrap_realloc (void* p, std::size_t size) { count(); return __real_realloc (p, size); }
void* __wrap_aligned_alloc (std::size_t a, std::size_t size) { count(); return __real_aligned_alloc (a, size); }
int __wrap_posix_memalign (void** p, std::size_t a, std::size_t size) { count(); return __real_posix_memalign (p, a, size); }
}

void* operator new (std::size_t size)
{
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
// hostBypassed: the block as a host with its own bypass switch on passes it (processBlockBypassed).
int allocationsDuring (VoiceProcessor& processor, juce::AudioBuffer<float>& block, bool hostBypassed = false)
{
    juce::MidiBuffer midi;
    const ArmedScope scope;

    if (hostBypassed)
        processor.processBlockBypassed (block, midi);
    else
        processor.processBlock (block, midi);

    return allocations;
}

void fill (juce::AudioBuffer<float>& block, juce::Random& random)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (channel, i, random.nextFloat() - 0.5f);
}
} // namespace

TEST (Realtime, TheCounterSeesAnAllocation)
{
    // Kept visible through a volatile pointer, so the compiler cannot drop the pairs.
    static void* volatile sink = nullptr;
    juce::String text;
    {
        const ArmedScope scope;
        sink = new int (3);
        delete static_cast<int*> (sink);
        sink = std::malloc (16);
        std::free (sink);
        text = juce::String ("allocates its text on the heap") + juce::String (allocations);
    }
    EXPECT_GE (allocations, 3);
}

// Parameter moves, switches, order changes, bypass (the parameter and the host's own switch), open
// displays and odd block sizes: the audio thread must never allocate.
TEST (Realtime, ProcessBlockNeverAllocates)
{
    juce::Random random (7);

    for (const auto* build : allBuilds())
    {
        SCOPED_TRACE (build->pluginName);
        auto processor = makeProcessor (*build, 48000.0, 512);
        processor->editorOpen = true;
        processor->stageViewOpen = true;

        for (int round = 0; round < 40; ++round)
        {
            // Between blocks, as a host would: move every parameter somewhere random.
            if (round % 4 == 0)
                for (auto* parameter : processor->getParameters())
                    parameter->setValueNotifyingHost (random.nextFloat());

            if (round % 10 == 5)
                processor->setOrder ({ 4, 2, 0, 3, 1 });

            const auto size = std::array<int, 6> { 1, 7, 64, 512, 513, 2000 }[(size_t) round % 6];
            juce::AudioBuffer<float> block (2, size);
            fill (block, random);
            const auto hostBypassed = round % 8 >= 6;
            ASSERT_EQ (allocationsDuring (*processor, block, hostBypassed), 0) << "round " << round << ", " << size << " samples"
                                                                              << (hostBypassed ? ", bypassed by the host" : "");
        }

        // The displays drain their rings on another thread; here they are drained between blocks.
        std::vector<float> drain (pelk::AudioFifo::maxPull);

        for (auto* ring : { &processor->eqFifo, &processor->deEsserFifo, &processor->inputFifo, &processor->outputFifo })
            while (ring->pull (drain.data(), (int) drain.size()) > 0) {}
    }
}

// A host may choose a program on its audio thread (a VST3 host applying its program parameter
// there): the choice is only noted for the message thread, without allocating.
TEST (Realtime, ChoosingAProgramOnTheAudioThreadAllocatesNothing)
{
    for (const auto* build : allBuilds())
    {
        SCOPED_TRACE (build->pluginName);
        auto processor = makeProcessor (*build, 48000.0, 512);
        juce::AudioBuffer<float> block (2, 512);
        juce::Random random (9);
        int allocated = -1, reported = -1;
        const auto program = processor->getNumPrograms() - 1;

        std::thread audio ([&]
        {
            fill (block, random);
            {
                const ArmedScope scope;
                processor->setCurrentProgram (program);
                reported = processor->getCurrentProgram();
                allocated = allocations;
            }
            allocated += allocationsDuring (*processor, block);
        });
        audio.join();

        EXPECT_EQ (allocated, 0);
        EXPECT_EQ (reported, program);
        EXPECT_EQ (processor->pendingProgram(), program);
    }
}
