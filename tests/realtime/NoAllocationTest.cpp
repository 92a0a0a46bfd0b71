#include "plugin/PartEditor.h"
#include "stageview/StageViewContent.h"
#include "stageview/StageWindow.h"
#include "support/ApplicationViews.h"
#include "support/EditorFrames.h"
#include "support/Signals.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <new>
#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <thread>

// Every allocation of this program passes through these wrappers (the linker wraps the C
// allocator; the global operator new below uses it), and so does every lock and wait on a lock
// (the linker wraps the POSIX calls JUCE's locks and the standard library's mutexes make). They
// count only while a test arms them on its own thread, around processBlock.
namespace
{
thread_local bool armed = false;
thread_local int allocations = 0;
thread_local int locks = 0;

void count() noexcept
{
    if (armed)
        ++allocations;
}

void countLock() noexcept
{
    if (armed)
        ++locks;
}

struct ArmedScope
{
    ArmedScope() { allocations = 0; locks = 0; armed = true; }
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

int __real_pthread_mutex_lock (pthread_mutex_t*);
int __real_pthread_mutex_trylock (pthread_mutex_t*);
int __real_pthread_rwlock_rdlock (pthread_rwlock_t*);
int __real_pthread_rwlock_wrlock (pthread_rwlock_t*);
int __real_pthread_cond_wait (pthread_cond_t*, pthread_mutex_t*);
int __real_pthread_cond_timedwait (pthread_cond_t*, pthread_mutex_t*, const timespec*);
int __real_sem_wait (sem_t*);

int __wrap_pthread_mutex_lock (pthread_mutex_t* m) { countLock(); return __real_pthread_mutex_lock (m); }
int __wrap_pthread_mutex_trylock (pthread_mutex_t* m) { countLock(); return __real_pthread_mutex_trylock (m); }
int __wrap_pthread_rwlock_rdlock (pthread_rwlock_t* l) { countLock(); return __real_pthread_rwlock_rdlock (l); }
int __wrap_pthread_rwlock_wrlock (pthread_rwlock_t* l) { countLock(); return __real_pthread_rwlock_wrlock (l); }
int __wrap_pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m) { countLock(); return __real_pthread_cond_wait (c, m); }
int __wrap_pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const timespec* t) { countLock(); return __real_pthread_cond_timedwait (c, m, t); }
int __wrap_sem_wait (sem_t* s) { countLock(); return __real_sem_wait (s); }
}

void* operator new (std::size_t size)
{
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }
// The library's temporary buffers (std::stable_sort) come from the nothrow form and go back through
// the plain delete above, so it has to come from malloc too.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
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

TEST (Realtime, TheCounterSeesALock)
{
    std::mutex standard;
    juce::CriticalSection juceLock;
    {
        const ArmedScope scope;
        { const std::lock_guard<std::mutex> held (standard); }
        { const juce::ScopedLock held (juceLock); }
        EXPECT_EQ (locks, 2);
    }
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

namespace
{
// A view of the processor open on the message thread, and one turn of its timer there (with the
// paint of what the turn asked to repaint).
struct OpenView
{
    std::shared_ptr<juce::Component> view;    // declared first: the tick, which may use it, goes first
    std::function<void()> tick;
};

OpenView openPluginEditor (VoiceProcessor& processor)
{
    std::shared_ptr<juce::Component> editor (processor.createEditor());
    auto& content = dynamic_cast<PartEditor&> (*editor).getContent();
    editor->setVisible (true);

    auto frames = std::make_shared<EditorFrames> (*editor, [&content] { content.tick (1.0 / 30.0); });
    return { editor, [frames] { frames->frame(); } };
}

// The application's editor in one of its views with the stage view open beside it, each painted
// as its window would paint it. A turn is the editor's tick and the stage view's two display frames
// of those 33 ms.
class OpenApplication
{
public:
    OpenApplication (VoiceProcessor& processor, VoiceContent::View view) : application (processor, view), stage (processor)
    {
        application.editor->setVisible (true);
        editorFrames.emplace (*application.editor, [this] { application.tick (1.0 / 30.0); });

        stage.setSize (StageWindow::defaultWidth, StageWindow::defaultHeight);
        stage.setVisible (true);
        stageFrames.emplace (stage, [this] { stage.frame (stageClock += 1000.0 / 60.0); });
    }

    void turn()
    {
        editorFrames->frame();
        stageFrames->frame();
        stageFrames->frame();
    }

private:
    ApplicationEditor application;
    StageViewContent stage;
    double stageClock = 1000.0;
    // Last, so that they let go of their views first.
    std::optional<EditorFrames> editorFrames, stageFrames;
};

OpenView openApplication (VoiceProcessor& processor, VoiceContent::View view)
{
    auto views = std::make_shared<OpenApplication> (processor, view);
    return { nullptr, [views] { views->turn(); } };
}

// Every view that may be open while audio plays, with the builds that show it.
struct ViewKind
{
    const char* name;
    std::vector<const BuildConstants*> builds;
    std::function<OpenView (VoiceProcessor&)> open;
};

const std::vector<ViewKind>& viewKinds()
{
    static const std::vector<ViewKind> kinds {
        { "plug-in editor", { Builds::plugins().begin(), Builds::plugins().end() }, openPluginEditor },
        { "full view and stage view", { &Builds::application },
          [] (VoiceProcessor& p) { return openApplication (p, VoiceContent::View::full); } },
        { "slim view and stage view", { &Builds::application },
          [] (VoiceProcessor& p) { return openApplication (p, VoiceContent::View::slim); } },
    };

    return kinds;
}

constexpr int blockSize = 512;

// Three seconds of a voice's stand-in: pink noise in syllables with a pause, so that every meter,
// display and gain reduction moves.
Signal voiceLike (double sampleRate)
{
    auto signal = pinkNoise (0.3f, samplesIn (3.0, sampleRate), 29);

    for (size_t i = 0; i < signal.size(); ++i)
    {
        const auto t = (double) i / sampleRate;
        const auto inPause = std::fmod (t, 1.5) > 1.1;
        signal[i] *= inPause ? 0.001f : (float) (0.5 * (1.0 - std::cos (juce::MathConstants<double>::twoPi * 4.0 * t)));
    }

    return signal;
}

struct AudioRun
{
    std::vector<float> output;    // both channels, block after block
    int allocations = 0, locks = 0, turns = 0;
};

// The signal through the processor in blocks on a thread of its own, as a host's audio thread,
// while the message thread runs the given work (a view's turns) until the audio is done. The
// audio keeps pace with the turns, a turn for every three blocks (33 ms at 48 kHz), whatever else
// the machine is doing; the turns run while blocks are processed.
AudioRun playOnAudioThread (VoiceProcessor& processor, const Signal& input, const std::function<void()>& messageThreadWork)
{
    constexpr int blocksPerTurn = 3;
    const auto blocks = (int) input.size() / blockSize;
    AudioRun run;
    run.output.resize ((size_t) (2 * blocks * blockSize));
    std::atomic<bool> done { false };
    std::atomic<int> turns { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < blocks; ++b)
        {
            while (turns.load() < b / blocksPerTurn)
                std::this_thread::yield();

            for (int channel = 0; channel < 2; ++channel)
                buffer.copyFrom (channel, 0, input.data() + b * blockSize, blockSize);

            {
                const ArmedScope scope;
                processor.processBlock (buffer, midi);
                run.allocations += allocations;
                run.locks += locks;
            }

            for (int channel = 0; channel < 2; ++channel)
                std::memcpy (run.output.data() + (size_t) ((2 * b + channel) * blockSize), buffer.getReadPointer (channel),
                             sizeof (float) * blockSize);
        }

        done = true;
    });

    while (! done)
    {
        messageThreadWork();
        ++turns;
    }

    audio.join();
    run.turns = turns.load();
    return run;
}
} // namespace

// With a view open and ticking on the message thread while audio plays on its own thread, the
// audio thread allocates nothing and takes no lock, and the sound is the same, bit for bit, as
// without the view.
TEST (Realtime, AnOpenViewLeavesTheAudioAlone)
{
    for (const auto& kind : viewKinds())
    {
        for (const auto* build : kind.builds)
        {
            SCOPED_TRACE (juce::String (kind.name) + ", " + build->pluginName);
            const auto input = voiceLike (48000.0);

            auto alone = makeProcessor (*build, 48000.0, blockSize);
            const auto reference = playOnAudioThread (*alone, input, [] {});

            auto watched = makeProcessor (*build, 48000.0, blockSize);
            auto view = kind.open (*watched);
            const auto withView = playOnAudioThread (*watched, input, view.tick);

            EXPECT_EQ (withView.allocations, 0);
            EXPECT_EQ (withView.locks, 0);
            EXPECT_GE (withView.turns, (int) input.size() / blockSize / 3);
            ASSERT_EQ (withView.output.size(), reference.output.size());
            EXPECT_EQ (std::memcmp (withView.output.data(), reference.output.data(), sizeof (float) * reference.output.size()), 0)
                << "the output differs with the view open";
        }
    }
}
