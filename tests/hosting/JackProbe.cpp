// Feeds one JACK client's stereo input with a known signal and tells what comes out of it: the
// signal delayed by a whole number of samples and otherwise untouched ("dry" and the delay), or
// something else ("wet"), or nothing ("silent"). It appends one verdict per tenth of a second to a
// file, numbered, so that a script can wait for the one it expects.
//
// Two clients, so that the graph has no cycle and JACK runs feed, the client under test and the
// recorder in that order within one period: the recorder then sees the feed and the client's output
// of the same period side by side, and the delay it finds is the client's own.
//
// The signal is steady white noise of a given peak: loud enough to make a limiter or a de-esser act,
// or quiet enough to fall under an expander's threshold.
//
// Usage: jack_probe <client under test> <verdict file> <peak amplitude>
#include <jack/jack.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr std::size_t historyLength = 1 << 18;
// About 170 ms at 48 kHz, with a switch's 20 ms fade left well behind.
constexpr std::size_t window = 8192;
constexpr std::size_t longestDelay = 2048;

std::atomic<bool> stopRequested { false };

struct Probe
{
    float amplitude = 0.5f;
    jack_client_t* feedClient = nullptr;
    jack_client_t* recordClient = nullptr;
    std::array<jack_port_t*, 2> out {};
    std::array<jack_port_t*, 2> fed {};
    std::array<jack_port_t*, 2> got {};

    std::array<std::uint32_t, 2> noiseState { 0x12345678u, 0x9abcdef1u };

    // What the recorder saw, per channel; written only by its process callback.
    std::array<std::vector<float>, 2> fedHistory { std::vector<float> (historyLength), std::vector<float> (historyLength) };
    std::array<std::vector<float>, 2> gotHistory { std::vector<float> (historyLength), std::vector<float> (historyLength) };
    std::atomic<std::uint64_t> recorded { 0 };
};

float nextNoise (std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (float) state / 4294967295.0f * 2.0f - 1.0f;
}

int feed (jack_nframes_t frames, void* arg)
{
    auto& probe = *static_cast<Probe*> (arg);

    for (std::size_t channel = 0; channel < 2; ++channel)
    {
        auto* samples = static_cast<float*> (jack_port_get_buffer (probe.out[channel], frames));

        for (jack_nframes_t i = 0; i < frames; ++i)
            samples[i] = probe.amplitude * nextNoise (probe.noiseState[channel]);
    }

    return 0;
}

int record (jack_nframes_t frames, void* arg)
{
    auto& probe = *static_cast<Probe*> (arg);
    const auto start = probe.recorded.load (std::memory_order_relaxed);

    for (std::size_t channel = 0; channel < 2; ++channel)
    {
        const auto* fed = static_cast<const float*> (jack_port_get_buffer (probe.fed[channel], frames));
        const auto* got = static_cast<const float*> (jack_port_get_buffer (probe.got[channel], frames));

        for (jack_nframes_t i = 0; i < frames; ++i)
        {
            const auto at = (start + i) % historyLength;
            probe.fedHistory[channel][at] = fed[i];
            probe.gotHistory[channel][at] = got[i];
        }
    }

    probe.recorded.store (start + frames, std::memory_order_release);
    return 0;
}

// The verdict on the latest window, read while the recorder goes on writing far ahead of it.
std::string verdict (const Probe& probe)
{
    const auto end = probe.recorded.load (std::memory_order_acquire);

    if (end < window + longestDelay)
        return "starting";

    const auto from = end - window;
    const auto at = [] (std::uint64_t i) { return (std::size_t) (i % historyLength); };

    double energy = 0.0;

    for (const auto& got : probe.gotHistory)
        for (auto i = from; i < end; ++i)
            energy += (double) got[at (i)] * got[at (i)];

    if (energy / (2.0 * window) < 1.0e-8)
        return "silent";

    for (std::size_t delay = 0; delay <= longestDelay; ++delay)
    {
        auto same = true;

        for (std::size_t channel = 0; channel < 2 && same; ++channel)
            for (auto i = from; i < end && same; ++i)
                same = probe.gotHistory[channel][at (i)] == probe.fedHistory[channel][at (i - delay)];

        if (same)
            return "dry " + std::to_string (delay);
    }

    return "wet";
}

bool connect (jack_client_t* client, const std::string& source, const std::string& destination)
{
    const auto result = jack_connect (client, source.c_str(), destination.c_str());
    return result == 0 || result == EEXIST;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: %s <client under test> <verdict file> <peak amplitude>\n", argv[0]);
        return 2;
    }

    const std::string target = argv[1];
    auto* verdicts = std::fopen (argv[2], "w");

    if (verdicts == nullptr)
    {
        std::perror (argv[2]);
        return 2;
    }

    std::signal (SIGTERM, [] (int) { stopRequested = true; });
    std::signal (SIGINT, [] (int) { stopRequested = true; });

    Probe probe;
    probe.amplitude = std::strtof (argv[3], nullptr);
    // A server on a loaded machine now and then refuses a new client ("Cannot create new client"):
    // the clients are asked for again until it takes them, within a limit that only ends a wait
    // for a server that is not there.
    const auto options = (jack_options_t) (JackNoStartServer | JackUseExactName);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    for (;;)
    {
        if (probe.feedClient == nullptr)
            probe.feedClient = jack_client_open ("probe-feed", options, nullptr);

        if (probe.recordClient == nullptr)
            probe.recordClient = jack_client_open ("probe-record", options, nullptr);

        if (probe.feedClient != nullptr && probe.recordClient != nullptr)
            break;

        if (std::chrono::steady_clock::now() > giveUp)
        {
            std::fprintf (stderr, "jack_probe: no JACK server to join\n");
            return 1;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    for (std::size_t channel = 0; channel < 2; ++channel)
    {
        const auto suffix = std::to_string (channel + 1);
        probe.out[channel] = jack_port_register (probe.feedClient, ("out_" + suffix).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        probe.fed[channel] = jack_port_register (probe.recordClient, ("fed_" + suffix).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        probe.got[channel] = jack_port_register (probe.recordClient, ("got_" + suffix).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }

    jack_set_process_callback (probe.feedClient, feed, &probe);
    jack_set_process_callback (probe.recordClient, record, &probe);

    if (jack_activate (probe.feedClient) != 0 || jack_activate (probe.recordClient) != 0)
    {
        std::fprintf (stderr, "jack_probe: could not activate\n");
        return 1;
    }

    auto connected = true;

    for (const auto* suffix : { "1", "2" })
    {
        const std::string channel = suffix;
        connected = connected && connect (probe.feedClient, "probe-feed:out_" + channel, target + ":audio_in_" + channel)
                    && connect (probe.feedClient, "probe-feed:out_" + channel, "probe-record:fed_" + channel)
                    && connect (probe.recordClient, target + ":audio_out_" + channel, "probe-record:got_" + channel);
    }

    if (! connected)
    {
        std::fprintf (stderr, "jack_probe: could not connect to %s\n", target.c_str());
        return 1;
    }

    for (int count = 1; ! stopRequested; ++count)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        std::fprintf (verdicts, "%d %s\n", count, verdict (probe).c_str());
        std::fflush (verdicts);
    }

    jack_deactivate (probe.recordClient);
    jack_deactivate (probe.feedClient);
    jack_client_close (probe.recordClient);
    jack_client_close (probe.feedClient);
    std::fclose (verdicts);
    return 0;
}
