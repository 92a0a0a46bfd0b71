#include "VoiceEditorSupport.h"

#include "SyntheticMouse.h"
#include "support/Run.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{
using Order = std::array<int, 5>;

// Presses, drags and releases a panel's header by content x positions, as the mouse moves over
// the content: each event is given in the panel's coordinates where the panel is at that moment.
class HeaderDrag
{
public:
    explicit HeaderDrag (StagePanel& p) : panel (p), mouse (p) {}

    void press (int x) { mouse.press (at (x)); }
    void dragTo (int x) { mouse.drag (at (x)); }
    void release (int x) { mouse.release (at (x)); }

private:
    juce::Point<float> at (int contentX) const { return { (float) (contentX - panel.getX()), 20.0f }; }

    StagePanel& panel;
    uitest::SyntheticMouse mouse;
};

// Counts the host notifications of a non-parameter state change (the stage order).
struct HostNotes : public juce::AudioProcessorListener
{
    explicit HostNotes (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostNotes() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++stateChanges;
    }

    juce::AudioProcessor& processor;
    int stateChanges = 0;
};

juce::String orderText (const Order& order)
{
    juce::StringArray texts;

    for (const auto stage : order)
        texts.add (juce::String (stage));

    return texts.joinIntoString (",");
}

constexpr int rowX = 22;
constexpr int grab = 30;   // where in its header the panel is taken, from its left edge

struct SlotCase
{
    int leftEdge;        // where the drag takes the EQ panel's left edge, from the row's x
    int shownX;          // where the panel is shown, from the row's x
    Order order;
};
} // namespace

// The EQ panel's left edge goes to the nearest slot of the other four (R + 194, 366, 538, 710,
// 882); on a tie the slot further left wins; the panel stops at the first slot and at the 10 px
// gap before OUTPUT. The release stores the order and the panels settle in their slots.
TEST (StageReorder, TheEqTakesTheNearestSlot)
{
    const SlotCase cases[] {
        { 620, 620, { 0, 1, 3, 2, 4 } },   // 82 px from slot 2, 90 from slot 3
        { 624, 624, { 0, 1, 3, 2, 4 } },   // 86 from both: the lower slot
        { 625, 625, { 0, 1, 2, 3, 4 } },
        { 300, 300, { 0, 3, 1, 2, 4 } },   // 106 from slot 0, 66 from slot 1
        { -300, 194, { 3, 0, 1, 2, 4 } },  // stopped at the first slot
        { 2000, 882, { 0, 1, 2, 4, 3 } },  // stopped 10 px before OUTPUT
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.leftEdge);
        voicetest::Opened opened;
        auto& content = opened.content();
        auto& eq = opened.panel ("eqOn");
        HeaderDrag drag (eq);

        drag.press (eq.getX() + grab);
        EXPECT_EQ (content.getDraggedPanel(), &eq);
        EXPECT_TRUE (eq.isLifted());

        // Through the middle of the row first, so that the last move comes from elsewhere.
        drag.dragTo (rowX + 500 + grab);
        drag.dragTo (rowX + c.leftEdge + grab);
        EXPECT_EQ (eq.getX(), rowX + c.shownX);
        EXPECT_EQ (eq.getY(), 64);
        EXPECT_EQ (content.getDragOrder(), c.order);
        EXPECT_EQ (opened.processor->getOrder(), VoiceProcessor::defaultOrder);   // nothing stored yet

        drag.release (rowX + c.leftEdge + grab);
        EXPECT_EQ (content.getDraggedPanel(), nullptr);
        EXPECT_FALSE (eq.isLifted());
        EXPECT_EQ (opened.processor->getOrder(), c.order);
        EXPECT_EQ (opened.processor->apvts.state.getProperty ("stageOrder").toString(), orderText (c.order));

        // Everything slides into the order's slots, the released panel too.
        ASSERT_TRUE (voicetest::settle());
        const auto panels = content.panelsInOrder (c.order);
        auto x = 216;

        for (size_t k = 1; k <= 5; ++k)
        {
            EXPECT_EQ (panels[k]->getX(), x) << panels[k]->getStageName();
            x += panels[k]->getWidth() + 4;
        }
    }
}

// A press and release without a move still stores the order and tells the host; so does a move.
TEST (StageReorder, AReleaseAlwaysTellsTheHost)
{
    voicetest::Opened opened;
    HostNotes notes (*opened.processor);
    auto& compressor = opened.panel ("compressorOn");
    HeaderDrag drag (compressor);

    drag.press (compressor.getX() + grab);
    drag.release (compressor.getX() + grab);
    EXPECT_EQ (notes.stateChanges, 1);
    EXPECT_EQ (opened.processor->getOrder(), VoiceProcessor::defaultOrder);
    EXPECT_EQ (opened.processor->apvts.state.getProperty ("stageOrder").toString(), "0,1,2,3,4");

    drag.press (compressor.getX() + grab);
    drag.dragTo (rowX + 194 + grab);
    drag.release (rowX + 194 + grab);
    EXPECT_EQ (notes.stateChanges, 2);
    EXPECT_EQ (opened.processor->getOrder(), (Order { 2, 0, 1, 3, 4 }));
}

// The order the drag stores is the order the audio runs in.
TEST (StageReorder, TheAudioFollowsTheDraggedOrder)
{
    voicetest::Opened opened;
    auto& limiter = opened.panel ("limiterOn");
    HeaderDrag drag (limiter);

    drag.press (limiter.getX() + grab);
    drag.dragTo (rowX + 194 + grab);
    drag.release (rowX + 194 + grab);

    // The switch fades out and back in over 8 ms each.
    run (*opened.processor, both (sine (200.0, 0.3f, 4800, 48000.0)), 480);

    const Order expected { 4, 0, 1, 2, 3 };
    EXPECT_TRUE (std::equal (expected.begin(), expected.end(), std::begin (opened.processor->orderInUse)));
}

// An order a preset sets during a drag waits for the drag's end, and the release stores the
// dragged order over it.
TEST (StageReorder, ADragOutlastsAnOrderChangeFromElsewhere)
{
    voicetest::Opened opened;
    auto& content = opened.content();
    auto& deEsser = opened.panel ("deEsserOn");
    HeaderDrag drag (deEsser);

    drag.press (deEsser.getX() + grab);
    drag.dragTo (rowX + 366 + grab);
    ASSERT_EQ (content.getDragOrder(), (Order { 1, 0, 2, 3, 4 }));

    opened.processor->setOrder ({ 4, 3, 2, 1, 0 });
    content.tick();
    EXPECT_EQ (content.getLaidOutOrder(), (Order { 1, 0, 2, 3, 4 }));

    // A new layout meanwhile (after a zoom change, say) leaves the dragged panel under the mouse.
    content.resized();
    EXPECT_EQ (deEsser.getX(), rowX + 366);
    EXPECT_EQ (voicetest::destinationOf (opened.panel ("expanderOn")).getX(), 216);

    drag.release (rowX + 366 + grab);
    EXPECT_EQ (opened.processor->getOrder(), (Order { 1, 0, 2, 3, 4 }));
}

// Switching the view ends a drag without storing its order.
TEST (StageReorder, AViewSwitchDropsTheDrag)
{
    voicetest::Opened opened;
    HostNotes notes (*opened.processor);
    auto& content = opened.content();
    auto& eq = opened.panel ("eqOn");
    HeaderDrag drag (eq);

    drag.press (eq.getX() + grab);
    drag.dragTo (rowX + 194 + grab);
    content.setView (VoiceContent::View::slim);

    EXPECT_EQ (content.getDraggedPanel(), nullptr);
    EXPECT_FALSE (eq.isLifted());

    drag.release (rowX + 194 + grab);
    EXPECT_EQ (opened.processor->getOrder(), VoiceProcessor::defaultOrder);
    EXPECT_EQ (notes.stateChanges, 0);
}

// Only the five movable panels take part: a drag reported for another panel changes nothing.
TEST (StageReorder, ADragOfAFixedPanelChangesNothing)
{
    voicetest::Opened opened;
    HostNotes notes (*opened.processor);
    auto& content = opened.content();
    auto& input = opened.panel ("inputOn");
    auto& eq = opened.panel ("eqOn");
    const auto inputBounds = input.getBounds();

    // A press on INPUT's header starts nothing: it is not movable.
    HeaderDrag (input).press (input.getX() + grab);
    EXPECT_EQ (content.getDraggedPanel(), nullptr);

    // The drag action itself, handed a panel that is not one of the five.
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 30.0f, 20.0f }, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                              0.0f, &input, &input, juce::Time::getCurrentTime(), { 30.0f, 20.0f },
                              juce::Time::getCurrentTime(), 1, false);

    for (const auto phase : { ModulePanel::press, ModulePanel::drag, ModulePanel::release })
        eq.onDrag (input, e, phase);

    EXPECT_EQ (content.getDraggedPanel(), nullptr);
    EXPECT_EQ (input.getBounds(), inputBounds);
    EXPECT_FALSE (input.isLifted());
    EXPECT_EQ (notes.stateChanges, 0);
    EXPECT_EQ (opened.processor->getOrder(), VoiceProcessor::defaultOrder);
}
