#pragma once

#include "platform/Services.h"

#include <optional>
#include <vector>

namespace uitest
{
// Platform services that answer as told and record what they were asked, put in place for the
// object's lifetime: no window, file manager or Trash of the real system is touched.
class RecordingServices : public platform::Services
{
public:
    RecordingServices() : scope (*this) {}

    bool isCovered (juce::Component& window) override
    {
        asked.push_back (&window);
        return covered;
    }

    bool isCoveredByFrontmostApplication (juce::Component& window) override
    {
        asked.push_back (&window);
        return coveredByFrontmost;
    }

    void makePopUp (juce::Component& window) override { poppedUp.push_back (&window); }

    void floatAboveHost (juce::Component& window, bool above) override { floated.push_back ({ &window, above }); }

    platform::MouseButtons mouseButtonsDown() override { return buttons; }

    juce::Point<int> mousePosition() override { return position.value_or (juce::Desktop::getMousePosition()); }

    void deliverWaitingEvents() override { ++deliveries; }

    bool isApplicationActive() override { return active; }

    void revealToUser (const juce::File& file) override { revealed.push_back (file); }

    bool moveToTrash (const juce::File& file) override
    {
        trashed.push_back (file);
        return trashWorks;
    }

    // Answers.
    bool covered = false;
    bool coveredByFrontmost = false;
    platform::MouseButtons buttons;
    std::optional<juce::Point<int>> position; // the real pointer's unless set
    bool active = true;
    bool trashWorks = true;

    // Calls.
    std::vector<juce::Component*> asked;
    std::vector<juce::Component*> poppedUp;
    std::vector<std::pair<juce::Component*, bool>> floated;
    int deliveries = 0;
    std::vector<juce::File> revealed;
    std::vector<juce::File> trashed;

private:
    platform::ScopedServices scope;
};
} // namespace uitest
