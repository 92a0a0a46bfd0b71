#include <benchmark/benchmark.h>

#include <cstdlib>

// The benchmarks open no window and reach no X server, so no server's state can reach them:
// DISPLAY names none. (JUCE takes a missing one for ":0.0", which may be a test's server.)
int main (int argc, char** argv)
{
    ::setenv ("DISPLAY", "none", 1);
    ::benchmark::Initialize (&argc, argv);

    if (::benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
