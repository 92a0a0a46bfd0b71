#pragma once

namespace Voice
{
// The expander's side-chain circuit model.
class Expander
{
public:
    // The slope of the expander's hardware law; the default ratio is one more than this.
    static double hardwareSlope();
};
} // namespace Voice
