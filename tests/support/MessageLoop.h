#pragma once

#include <juce_events/juce_events.h>

// Running the message loop from a test, which runs on the message thread: a test waits for what it
// checks, never for a fixed time.

// JUCE's own message pump: runDispatchLoopUntil() is compiled out, because modal loops are off for
// the whole project.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// Runs messages that are waiting, and whatever those post in turn, until none is left or the
// count is reached (a message that always posts another would keep it going forever); whether any
// ran.
inline bool dispatchWaitingMessages (int most)
{
    int count = 0;

    while (count < most && juce::dispatchNextMessageOnSystemQueue (true))
        ++count;

    return count > 0;
}

// Runs every message posted so far, and whatever those post in turn, until none is waiting: what
// posted calls, async updaters and change messages do has happened when it returns. Timers, other
// threads, the X server and other programs post in their own time: wait for what they do with
// waitUntil.
inline void deliverMessages()
{
    dispatchWaitingMessages (100000);
}

// How long a wait may last before it gives up: far beyond what anything takes on a machine
// however loaded (a display frame of the stage view under AddressSanitizer, with twice as many
// tests as cores, took seconds), and well within CTest's limit for a test.
constexpr int waitLimitMs = 60000;

// Runs the message loop until the condition holds; whether it does. The limit only ends a wait
// for something that never comes, so that the test fails instead of hanging: it is no measure of
// how long anything takes.
template <typename Condition>
bool waitUntil (Condition&& condition, int limitMs = waitLimitMs)
{
    const auto start = juce::Time::getMillisecondCounter();

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() - start > (juce::uint32) limitMs)
            return condition();

        // What is waiting runs before the next look, so that a costly condition (a round trip to
        // the X server) never slows the loop that brings what it waits for.
        if (! dispatchWaitingMessages (1000))
            juce::Thread::sleep (1);
    }

    return true;
}

// A clock for "within about so many intervals": it counts the ticks of a timer started when it is
// made. It runs on the same timer thread and message loop as the timers under test, so a loaded
// machine slows both alike, where a wall clock would not.
class TimerTicks : private juce::Timer
{
public:
    explicit TimerTicks (int intervalMs) { startTimer (intervalMs); }
    ~TimerTicks() override { stopTimer(); }

    int count = 0;

private:
    void timerCallback() override { ++count; }

    JUCE_DECLARE_NON_COPYABLE (TimerTicks)
};
