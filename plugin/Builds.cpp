#include "plugin/Builds.h"

namespace Builds
{
// The content height of every plug-in editor is 672; only the width differs.
const BuildConstants application { "Tarvik", "", "", 0 };
const BuildConstants eq { "Tarvik EQ", "eq", "3-BAND EQ", 308 };
const BuildConstants deEsser { "Tarvik De-Esser", "deEsser", "DE-ESSER", 212 };
const BuildConstants limiter { "Tarvik Limiter", "limiter", "LIMITER", 212 };
const BuildConstants input { "Tarvik Input", "input", "INPUT", 228 };
const BuildConstants compressor { "Tarvik Compressor", "compressor", "COMPRESSOR", 212 };
const BuildConstants expander { "Tarvik Expander", "expander", "EXPANDER", 212 };
const BuildConstants loudness { "Tarvik Loudness", "loudness", "LOUDNESS", 220 };

const std::array<const BuildConstants*, 7>& plugins()
{
    static const std::array<const BuildConstants*, 7> all { &eq, &deEsser, &limiter, &input, &compressor, &expander, &loudness };
    return all;
}
} // namespace Builds
