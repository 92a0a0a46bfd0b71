#pragma once

// Whole-run scans of a channel's samples that an idle block is mostly made of. Where the processor
// has AVX they read eight samples an instruction with the loads folded into the arithmetic, chosen
// once at start-up; the baseline forms are what every x86-64 (or any other processor) runs.
namespace Voice
{
// Whether every sample of a run is finite.
bool allFinite (const float* samples, int numSamples) noexcept;

// The largest |x| of a run, as a running std::max over std::abs would give (a NaN is passed over):
// the maximum is exact, so any order of the samples gives the same result.
float largestMagnitude (const float* samples, int numSamples) noexcept;

// The baseline forms on their own, for comparing the two.
bool allFiniteBaseline (const float* samples, int numSamples) noexcept;
float largestMagnitudeBaseline (const float* samples, int numSamples) noexcept;
} // namespace Voice
