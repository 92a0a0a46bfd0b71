#include "panels/DynamicsLayout.h"

namespace
{
// Two knobs side by side, each half the width; with an odd width the last pixel column stays empty.
void placePair (juce::Rectangle<int> row, juce::Component& left, juce::Component& right)
{
    const int half = row.getWidth() / 2;
    left.setBounds (row.removeFromLeft (half));
    right.setBounds (row.removeFromLeft (half));
}
} // namespace

void DynamicsLayout::place (juce::Rectangle<int> area,
                            juce::Component& threshold, juce::Component& ratio,
                            juce::Component& attack, juce::Component& release,
                            juce::Component& fifth, juce::Component& box)
{
    box.setBounds (area.removeFromBottom (boxHeight));

    placePair (area.removeFromTop (firstRowHeight), threshold, ratio);
    area.removeFromTop (rowGap);
    placePair (area.removeFromTop (rowHeight), attack, release);
    area.removeFromTop (rowGap);
    fifth.setBounds (area.removeFromTop (rowHeight));
}
