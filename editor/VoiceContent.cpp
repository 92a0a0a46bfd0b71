#include "editor/VoiceContent.h"

#include "engine/processor/VoiceProcessor.h"
#include "kit/AreaPainter.h"
#include "kit/Fonts.h"
#include "kit/Help.h"
#include "kit/Logo.h"
#include "kit/Palettes.h"
#include "kit/Zoom.h"
#include "platform/Services.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Body widths of the movable panels by stage index: de-esser, expander, compressor, EQ, limiter.
constexpr std::array<int, 5> stageWidths { 168, 168, 168, 264, 168 };
constexpr int inputWidth = 184;
constexpr int outputBodyWidth = 134;    // plus the output panel's side area for the loudness strip
constexpr int fixedGap = 10;            // after INPUT and before OUTPUT
constexpr int stageGap = 4;             // between two movable panels
constexpr int shadowRoom = 6;           // what a panel keeps around its body for its shadow
constexpr int firstSlot = inputWidth + fixedGap;   // from the row's left edge
constexpr int cardInset = 10;           // the card's left edge in the content
constexpr int rowInset = 12;            // the row of panel bodies inside the card
constexpr int animationMs = 140;

constexpr int headerHeight = 58;
constexpr int slimInset = 8;
constexpr int slimColumn = 246;
constexpr int bottomBand = 32;
constexpr int buttonHeight = 24;

bool sameID (const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp (a, b) == 0;
}

// The pop-up's title for a stage switch; the loudness stage shows the output panel.
juce::String popupTitle (const char* switchID)
{
    static const std::array<std::pair<const char*, const char*>, 8> titles { {
        { "inputOn", "INPUT" },
        { "deEsserOn", "DE-ESSER" },
        { "expanderOn", "EXPANDER" },
        { "compressorOn", "COMPRESSOR" },
        { "eqOn", "3-BAND EQ" },
        { "limiterOn", "LIMITER" },
        { "outputOn", "OUTPUT" },
        { "loudnessOn", "OUTPUT + LOUDNESS" },
    } };

    for (const auto& [id, title] : titles)
        if (sameID (switchID, id))
            return title;

    return {};
}

juce::Font productWordFont()
{
    return pelk::fonts::brand (17.0f).withExtraKerningFactor (0.14f);
}

void style (juce::Button& button, const char* look, juce::Colour arc)
{
    button.getProperties().set ("voiceStyle", look);
    button.getProperties().set ("pelkArcColour", (juce::int64) arc.getARGB());
}

// A button of its nominal size centred on a slice, which may be narrower.
void placeIn (juce::Component& button, juce::Rectangle<int> slice, int width, int height)
{
    button.setBounds (slice.withSizeKeepingCentre (width, height));
}
} // namespace

void VoiceContent::PressWatcher::mouseDown (const juce::MouseEvent& e)
{
    auto* popup = owner.popup.get();
    auto* pressed = e.eventComponent;

    // Only a press while the slim view's pop-up is open matters, and only one in this editor's
    // window: the pop-up watches presses elsewhere itself.
    if (popup == nullptr || pressed == nullptr || pressed == popup || popup->isParentOf (pressed))
        return;

    if (pressed->getTopLevelComponent() != owner.getTopLevelComponent())
        return;

    // A title has already opened, switched or closed the pop-up itself.
    const auto position = e.getPosition();

    if (auto* tile = dynamic_cast<Slim::Stage*> (pressed); tile != nullptr && tile->isInTitle (position))
        return;

    if (pressed == &owner.slimStrip.readout && owner.slimStrip.readout.isInTitle (position))
        return;

    // A press on a tile's LED or knob closes the pop-up and still does its own work.
    owner.closeSlimStage();
}

const std::array<const char*, 8>& VoiceContent::stageSwitches()
{
    static const std::array<const char*, 8> switches { "inputOn",  "deEsserOn", "expanderOn", "compressorOn",
                                                       "eqOn",     "limiterOn", "outputOn",   "loudnessOn" };
    return switches;
}

VoiceContent::VoiceContent (VoiceProcessor& p)
    : processor (p),
      slimStrip (p),
      infoStrip (*this),
      presetBar (p),
      inputPanel (p.apvts),
      deEsserPanel (p),
      expanderPanel (p.apvts),
      compressorPanel (p.apvts),
      eqPanel (p),
      limiterPanel (p.apvts),
      outputPanel (p),
      stagePanels { &deEsserPanel, &expanderPanel, &compressorPanel, &eqPanel, &limiterPanel }
{
    // Room for the shadows: above every panel, and beside the fixed ones at the row's ends.
    inputPanel.setShadowMargins (shadowRoom, shadowRoom);
    outputPanel.loudness.setShadowMargin (shadowRoom);
    outputPanel.setShadowMargins (shadowRoom, shadowRoom);

    for (auto* panel : stagePanels)
        panel->setShadowMargins (shadowRoom, 0);

    addChildComponent (slimStrip);

    for (auto* child : std::initializer_list<juce::Component*> { &fullButton, &slimButton, &inputPanel, &deEsserPanel,
                                                                 &expanderPanel, &compressorPanel, &eqPanel, &limiterPanel,
                                                                 &outputPanel, &presetBar, &infoStrip, &zoomButton,
                                                                 &bypassButton, &stageButton })
        addAndMakeVisible (child);

    infoStrip.nameColour = juce::Colour (0xffe9e5dc);
    infoStrip.textColour = qvl::style::colours::muted;
    infoStrip.lineColour = pelk::colours::divider;
    infoStrip.buttonColour = qvl::style::colours::muted;
    infoStrip.infoGlyph = false;
    infoStrip.repaint();

    style (bypassButton, "listen", qvl::style::colours::meterAmber);
    bypassButton.setClickingTogglesState (true);
    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.apvts, "bypass", bypassButton);
    pelk::setHelp (bypassButton, "Bypass",
                   "Takes the whole plugin out, to hear the track as it arrived. The stages keep working behind it, so "
                   "switching back is instant and silent. The meters still show the chain; the OUT meter shows what is "
                   "actually leaving.");

    style (stageButton, "listen", qvl::style::colours::text);
    stageButton.onClick = [this] { setStageViewOpen (stageWindow == nullptr); };
    pelk::setHelp (stageButton, "Stage View",
                   "Opens a window that shows what each stage is doing to the voice as it happens. Move it anywhere, a "
                   "second screen too, and size it how you like; it comes back where you left it. Click again to close it.");

    style (fullButton, "segment", qvl::style::colours::text);
    style (slimButton, "segment", qvl::style::colours::text);
    fullButton.onClick = [this] { setView (View::full); };
    slimButton.onClick = [this] { setView (View::slim); };
    pelk::setHelp (fullButton, "Full View",
                   "Every stage with all its controls. The plugin opens in whichever view you used last.");
    pelk::setHelp (slimButton, "Slim View",
                   "The whole plugin as one short strip, to sit under the track you are recording: every stage with its "
                   "most-used controls. The plugin opens in whichever view you used last.");
    fullButton.setToggleState (view == View::full, juce::dontSendNotification);
    slimButton.setToggleState (view == View::slim, juce::dontSendNotification);

    style (zoomButton, "listen", qvl::style::colours::muted);
    zoomButton.onClick = [this] { showZoomMenu(); };
    pelk::setHelp (zoomButton, "Window Size",
                   "How big the window is drawn, as a percentage - from half size up to double. Pick 100% to put it back "
                   "where it started. Whatever you choose is remembered for next time.");

    slimStrip.onStageClick = [this] (const char* id) { toggleSlimStage (id); };
    slimStrip.onSolo = [this] (const char* id) { soloStage (id); };

    juce::Desktop::getInstance().addGlobalMouseListener (&pressWatcher);

    // Each LED solos its own stage, wherever its panel sits in the row.
    for (size_t i = 0; i < 7; ++i)
        panelFor (stageSwitches()[i])->led.onOptionClick = [this, id = stageSwitches()[i]] { soloStage (id); };

    outputPanel.loudness.led.onOptionClick = [this] { soloStage ("loudnessOn"); };

    for (auto* panel : stagePanels)
    {
        panel->setMovable (true);
        panel->onDrag = [this] (ModulePanel& dragged, const juce::MouseEvent& e, ModulePanel::DragPhase phase)
        {
            dragPanel (dragged, e, phase);
        };
    }

    // From now on the audio thread feeds the analysis the EQ and de-esser panels drain.
    processor.editorOpen.store (true);

    setLookAndFeel (&lookAndFeel);
    setSize (fullWidth, fullHeight);
    setCachedComponentImage (new qvl::AreaPainter (*this));

    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    timerCallback();
    startTimer (33);
}

VoiceContent::~VoiceContent()
{
    // The stage view goes first: it draws with this content's look-and-feel.
    stageWindow.reset();
    stopTimer();
    juce::Desktop::getInstance().removeGlobalMouseListener (&pressWatcher);
    closeSlimStage();

    // Only once the windows it opened are gone: they read what the audio thread feeds meanwhile.
    processor.editorOpen.store (false);
    setLookAndFeel (nullptr);

    auto& animator = juce::Desktop::getInstance().getAnimator();

    for (auto* panel : panelsInOrder (VoiceProcessor::defaultOrder))
        animator.cancelAnimation (panel, false);

    for (auto* tile : slimStrip.stagesInOrder (VoiceProcessor::defaultOrder))
        animator.cancelAnimation (tile, false);
}

void VoiceContent::paint (juce::Graphics& g)
{
    // Drawn once: the repaints of the meters and knobs copy it.
    auto key = (juce::uint64) view;

    for (const auto& area : { headerArea, panelArea, stageZone })
        for (const auto value : { area.getX(), area.getY(), area.getWidth(), area.getHeight() })
            key = key * 1000003u + (juce::uint64) (juce::uint32) value;

    background.draw (g, getLocalBounds(), key, [this] (juce::Graphics& b) { paintBackground (b); });
}

void VoiceContent::paintBackground (juce::Graphics& g)
{
    namespace colours = qvl::style::colours;

    g.fillAll (colours::window);

    // The slim view's strip paints the whole area itself.
    if (view == View::slim)
        return;

    const auto card = panelArea.toFloat();
    g.setColour (colours::frame);
    g.fillRoundedRectangle (card, 6.4f);
    g.setColour (juce::Colour (0xff2c2e34));
    g.drawRoundedRectangle ({ card.getX() + 0.5f, card.getY() + 0.5f, juce::jmax (0.0f, card.getWidth() - 1.0f),
                              juce::jmax (0.0f, card.getHeight() - 1.0f) },
                            6.4f, 1.0f);

    g.setColour (juce::Colour (0xff292a30));
    g.fillRect (juce::Rectangle<int> (stageZone.getX(), stageZone.getY() + 4, stageZone.getWidth(),
                                      juce::jmax (0, stageZone.getHeight() - 8)));

    const auto header = headerArea.toFloat();
    const juce::Rectangle<float> logoBox (header.getX() + 12.0f, header.getY() + (header.getHeight() - 20.0f) / 2.0f, 140.0f, 20.0f);
    const auto logo = qvl::style::drawLogo (g, logoBox, colours::text);

    const auto x0 = logo.getRight() + 14.0f;
    const auto room = juce::jmax (0.0f, header.getX() + 12.0f + juce::jmax (header.getWidth() - 24.0f, 0.0f) - x0);
    const auto d = juce::jmin (room, 1.0f);

    g.setColour (colours::panelEdge.brighter (0.3f));
    g.fillRect (juce::Rectangle<float> (x0 + (d - 1.0f) / 2.0f, header.getY() + (header.getHeight() - 26.0f) / 2.0f, 1.0f, 26.0f));

    const auto x1 = x0 + d + juce::jmin (room - d, 15.0f);
    const auto y1 = header.getY() + (juce::jmax (header.getHeight(), 0.0f) - 38.0f) / 2.0f;

    g.setColour (colours::text);
    g.setFont (pelk::fonts::brand (21.0f).withExtraKerningFactor (0.14f));
    g.drawText ("Tarvik", juce::Rectangle<float> (x1, y1, 240.0f, 25.0f), juce::Justification::centredLeft, false);

    g.setColour (colours::muted);
    g.setFont (pelk::fonts::sans (9.0f, pelk::fonts::SemiBold).withExtraKerningFactor (0.22f));
    g.drawText ("VOICE PROCESSOR", juce::Rectangle<float> (x1, y1 + 25.0f, 240.0f, 13.0f), juce::Justification::centredLeft, false);
}

void VoiceContent::resized()
{
    if (view == View::full)
        layOutFullView();
    else
        layOutSlimView();
}

void VoiceContent::layOutFullView()
{
    const auto w = getWidth(), h = getHeight();

    // The bottom band: its lowest 8 px stay empty; buttons are sliced off the row from the right.
    const auto band = juce::jmin (h, bottomBand);
    juce::Rectangle<int> row (20, h - band, juce::jmax (w - 40, 0), juce::jmax (band - 8, 0));

    const auto takeRight = [&row] (int width) { return row.removeFromRight (juce::jmin (width, row.getWidth())); };

    placeIn (zoomButton, takeRight (56), 56, buttonHeight);
    takeRight (6);

    auto group = takeRight (156);

    for (auto* button : { &fullButton, &slimButton, &stageButton })
        placeIn (*button, group.removeFromLeft (juce::jmin (52, group.getWidth())), 52, buttonHeight);

    takeRight (10);
    infoStrip.setBounds (row);

    const juce::Rectangle<int> above (cardInset, 0, juce::jmax (w - 2 * cardInset, 0), juce::jmax (h - band - 6, 0));
    headerArea = above.withHeight (juce::jmin (headerHeight, above.getHeight()));
    panelArea = above.withTrimmedTop (headerArea.getHeight());

    presetBar.setBounds ((w - 20 - 330) / 2 + 10, (headerArea.getHeight() - 28) / 2, 330, 28);
    bypassButton.setBounds (headerArea.getRight() - 126, headerArea.getY() + (headerArea.getHeight() - 28) / 2, 78, 28);

    panelRow = panelArea.reduced (rowInset);

    // The span between INPUT and OUTPUT, 6 px into the card at top and bottom, ending 10 px before
    // the OUTPUT body at any width.
    stageZone = { cardInset + rowInset + firstSlot, panelArea.getY() + 6,
                  juce::jmax (0, juce::jmax (w - 20, 218) - outputPanel.getSideArea() - 362),
                  juce::jmax (panelArea.getHeight(), 24) - 12 };

    layOutPanels (draggedPanel != nullptr ? dragOrder : processor.getOrder(), false);
}

void VoiceContent::layOutSlimView()
{
    slimStrip.setBounds (getLocalBounds());

    // The left column of the strip: the wordmark and product word, the preset bar, then BYPASS
    // and the view and zoom buttons. The strip itself draws the first row.
    const auto innerWidth = juce::jmax (getWidth() - 2 * slimInset, 0);
    const auto innerHeight = juce::jmax (getHeight() - 2 * slimInset, 0);
    const auto column = juce::jmin (innerWidth, slimColumn);

    auto y = slimInset;
    auto left = innerHeight;

    const auto take = [&] (int wanted)
    {
        const auto got = juce::jmin (wanted, left);
        const auto top = y;
        y += got;
        left -= got;
        return std::pair { top, got };
    };

    const auto gap = (innerHeight - 80) / 2;
    const auto [nameY, nameHeight] = take (26);
    take (gap);
    const auto [barY, barHeight] = take (28);
    take (gap);
    const auto [buttonY, buttonRowHeight] = take (26);

    // The product word ends 30 px before the column's end, whatever its width.
    const auto wordmarkEnd = slimInset + juce::jmin (innerWidth, 110);
    const auto nameEnd = slimInset + column - 30;
    const auto nameWidth = juce::jmin (juce::roundToInt (productWordFont().getStringWidthFloat ("Tarvik")) + 2,
                                       juce::jmax (0, nameEnd - wordmarkEnd));
    slimStrip.nameArea = { nameEnd - nameWidth, nameY, nameWidth, nameHeight };
    slimStrip.repaint();

    presetBar.setBounds (slimInset, barY, column, barHeight);

    const auto bypassWidth = juce::jmin (innerWidth, 60);
    bypassButton.setBounds (slimInset, buttonY, bypassWidth, buttonRowHeight);

    auto right = slimInset + column;
    auto room = juce::jmax (0, column - bypassWidth);

    for (const auto& [button, width] : { std::pair { &zoomButton, 44 }, std::pair { &stageButton, 48 },
                                         std::pair { &slimButton, 42 }, std::pair { &fullButton, 42 } })
    {
        const auto got = juce::jmin (width, room);
        right -= got;
        room -= got;
        button->setBounds (right, buttonY, got, buttonRowHeight);
    }
}

void VoiceContent::layOutPanels (const std::array<int, 5>& order, bool animate)
{
    const auto panels = panelsInOrder (order);
    auto& animator = juce::Desktop::getInstance().getAnimator();

    const auto bodyWidth = [this] (const StagePanel* panel)
    {
        if (panel == &inputPanel)
            return inputWidth;

        if (panel == &outputPanel)
            return outputBodyWidth + outputPanel.getSideArea();

        for (size_t k = 0; k < stagePanels.size(); ++k)
            if (stagePanels[k] == panel)
                return stageWidths[k];

        return 0;
    };

    auto x = panelRow.getX();
    auto left = panelRow.getWidth();

    for (size_t i = 0; i < panels.size(); ++i)
    {
        auto* panel = panels[i];
        const auto fixed = i == 0 || i + 1 == panels.size();

        const auto body = juce::jmin (left, bodyWidth (panel));
        left -= body;

        const auto wantedGap = i == 0 || i == 5 ? fixedGap : (i + 1 < panels.size() ? stageGap : 0);
        const auto gap = juce::jmin (left, wantedGap);
        left -= gap;

        const auto bounds = fixed ? juce::Rectangle<int> (x - shadowRoom, panelRow.getY() - shadowRoom, body + 2 * shadowRoom,
                                                          panelRow.getHeight() + 2 * shadowRoom)
                                  : juce::Rectangle<int> (x, panelRow.getY() - shadowRoom, body,
                                                          panelRow.getHeight() + 2 * shadowRoom);

        // The dragged panel keeps its slot's width but stays under the mouse.
        if (panel != draggedPanel)
        {
            if (animate)
            {
                animator.animateComponent (panel, bounds, 1.0f, animationMs, false, 1.0, 0.0);
            }
            else
            {
                animator.cancelAnimation (panel, false);
                panel->setBounds (bounds);
            }
        }

        x += body + gap;
    }

    laidOutOrder = order;
}

std::vector<StagePanel*> VoiceContent::panelsInOrder (const std::array<int, 5>& order)
{
    std::vector<StagePanel*> panels;
    panels.reserve (7);
    panels.push_back (&inputPanel);

    for (const auto stage : order)
        panels.push_back (stagePanels[(size_t) stage]);

    panels.push_back (&outputPanel);
    return panels;
}

StagePanel* VoiceContent::panelFor (const char* switchID)
{
    const std::array<StagePanel*, 8> panels { &inputPanel, &deEsserPanel, &expanderPanel, &compressorPanel,
                                              &eqPanel,    &limiterPanel, &outputPanel,   &outputPanel };

    for (size_t i = 0; i < panels.size(); ++i)
        if (sameID (switchID, stageSwitches()[i]))
            return panels[i];

    return nullptr;
}

void VoiceContent::timerCallback()
{
    // Input the window system left waiting gets through even while nothing repaints (the slim
    // view without a voice).
    platform::services().deliverWaitingEvents();

    followWindow();

    const auto now = clock();
    const auto seconds = (float) juce::jlimit (0.0, 0.1, (now - lastTickMs) * 0.001);
    lastTickMs = now;

    const auto readings = processor.takeMeterReadings();

    pelk::zoom::updateLabel (zoomButton, getZoom);

    const char* soloID = nullptr;
    auto switchesOn = 0;

    for (const auto* id : stageSwitches())
    {
        if (isOn (id))
        {
            ++switchesOn;
            soloID = id;
        }
    }

    if (switchesOn != 1)
        soloID = nullptr;

    auto* openPanel = popup != nullptr ? panelFor (openStage) : nullptr;
    const auto loudnessOpen = sameID (openStage, "loudnessOn");

    for (size_t i = 0; i < 7; ++i)
    {
        auto* panel = panelFor (stageSwitches()[i]);
        panel->setSoloed (sameID (soloID, stageSwitches()[i]) || (panel == openPanel && ! loudnessOpen));
    }

    outputPanel.loudness.setSoloed (sameID (soloID, "loudnessOn") || loudnessOpen);

    if (view == View::slim)
    {
        // An order changed by a preset, a restore or a drag in the full view slides the tiles.
        if (processor.getOrder() != slimStrip.laidOutOrder)
            slimStrip.layOutStages (true);

        for (auto* tile : slimStrip.stagesInOrder (slimStrip.laidOutOrder))
            tile->refresh (readings, seconds);

        slimStrip.readout.refresh (readings, seconds);

        // A pop-up is drawn at the zoom it was opened with, so any zoom change closes it.
        const auto zoom = getZoom ? getZoom() : 1.0;

        if (std::abs (zoom - popupZoom) > 0.001)
        {
            closeSlimStage();
            popupZoom = zoom;
        }

        // The lent panel stays live in the pop-up.
        if (popup != nullptr)
            if (auto* panel = panelFor (openStage))
                panel->refresh (readings, seconds);

        return;
    }

    // An order changed by a preset or a restore slides the panels to their places; during a drag
    // the drag lays them out.
    if (draggedPanel == nullptr)
    {
        const auto order = processor.getOrder();

        if (order != laidOutOrder)
            layOutPanels (order, true);
    }

    for (auto* panel : panelsInOrder (draggedPanel != nullptr ? dragOrder : processor.getOrder()))
        panel->refresh (readings, seconds);
}

void VoiceContent::dragPanel (ModulePanel& panel, const juce::MouseEvent& e, ModulePanel::DragPhase phase)
{
    const auto found = std::find (stagePanels.begin(), stagePanels.end(), &panel);

    // Only the five movable panels take part; any other changes nothing.
    if (found == stagePanels.end())
        return;

    const auto x = juce::roundToInt (e.getEventRelativeTo (this).position.x);

    if (phase == ModulePanel::press)
    {
        draggedPanel = &panel;
        draggedStage = (int) std::distance (stagePanels.begin(), found);
        dragOrder = processor.getOrder();
        grabOffset = x - panel.getX();

        juce::Desktop::getInstance().getAnimator().cancelAnimation (&panel, false);
        panel.toFront (false);
        panel.setLifted (true);
        return;
    }

    if (draggedPanel == nullptr)
        return;

    const auto rowX = panelRow.getX();
    const auto minX = rowX + firstSlot;
    const auto maxX = rowX + panelRow.getWidth() - (outputPanel.getSideArea() + draggedPanel->getWidth()) - (outputBodyWidth + fixedGap);
    const auto wanted = x - grabOffset;
    const auto newX = wanted < minX ? minX : juce::jmin (wanted, maxX);

    if (phase == ModulePanel::drag)
    {
        draggedPanel->setTopLeftPosition (newX, draggedPanel->getY());

        std::array<int, 4> others {};
        std::copy_if (dragOrder.begin(), dragOrder.end(), others.begin(), [this] (int stage) { return stage != draggedStage; });

        // The slot nearest the panel's left edge; on a tie the one further left.
        auto best = 0;
        auto bestDistance = std::numeric_limits<int>::max();
        auto slot = minX;

        for (int k = 0; k <= 4; ++k)
        {
            if (std::abs (slot - newX) < bestDistance)
            {
                best = k;
                bestDistance = std::abs (slot - newX);
            }

            if (k < 4)
                slot += stageWidths[(size_t) others[(size_t) k]] + stageGap;
        }

        std::array<int, 5> candidate {};
        std::copy (others.begin(), others.begin() + best, candidate.begin());
        candidate[(size_t) best] = draggedStage;
        std::copy (others.begin() + best, others.end(), candidate.begin() + best + 1);

        if (candidate != dragOrder)
        {
            dragOrder = candidate;
            layOutPanels (dragOrder, true);
        }

        return;
    }

    // Release: the order is stored and the host told, also when nothing moved.
    processor.setOrder (dragOrder);
    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));

    draggedPanel->setLifted (false);
    draggedPanel = nullptr;
    layOutPanels (dragOrder, true);
}

bool VoiceContent::isOn (const char* switchID) const
{
    const auto* value = processor.apvts.getRawParameterValue (switchID);
    return value != nullptr && value->load() > 0.5f;
}

void VoiceContent::setSwitch (const char* switchID, float target)
{
    auto* parameter = processor.apvts.getParameter (switchID);

    // Each change is one whole gesture for the host; a switch already there is left alone.
    if (parameter == nullptr || std::abs (parameter->getValue() - target) <= 1.0e-6f)
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (target);
    parameter->endChangeGesture();
}

void VoiceContent::soloStage (const char* switchID)
{
    auto alreadySoloed = true;

    for (const auto* id : stageSwitches())
        alreadySoloed = alreadySoloed && isOn (id) == sameID (id, switchID);

    auto& saved = processor.soloSaved;

    if (alreadySoloed)
    {
        // Back to the switches saved by the solo; one that was not saved goes on.
        for (const auto* id : stageSwitches())
        {
            const auto pair = std::find_if (saved.begin(), saved.end(), [id] (const auto& entry) { return sameID (entry.first, id); });
            setSwitch (id, pair == saved.end() || pair->second ? 1.0f : 0.0f);
        }

        saved.clear();
        return;
    }

    saved.clear();

    for (const auto* id : stageSwitches())
        saved.emplace_back (id, isOn (id));

    for (const auto* id : stageSwitches())
        setSwitch (id, sameID (id, switchID) ? 1.0f : 0.0f);
}

void VoiceContent::setView (View newView)
{
    if (newView == view)
        return;

    // A view switch ends a drag without storing its order.
    if (draggedPanel != nullptr)
    {
        draggedPanel->setLifted (false);
        draggedPanel = nullptr;
    }

    closeSlimStage();
    view = newView;

    const auto full = view == View::full;

    for (auto* panel : panelsInOrder (processor.getOrder()))
        panel->setVisible (full);

    infoStrip.setVisible (full);
    slimStrip.setVisible (! full);

    fullButton.setToggleState (full, juce::dontSendNotification);
    slimButton.setToggleState (! full, juce::dontSendNotification);

    setBounds (getX(), getY(), full ? fullWidth : slimWidth, full ? fullHeight : slimHeight);
    repaint();

    if (onViewChanged)
        onViewChanged();
}

juce::PopupMenu VoiceContent::createZoomMenu() const
{
    return pelk::zoom::menu (getZoom ? getZoom() : 1.0);
}

void VoiceContent::showZoomMenu()
{
    pelk::zoom::showMenu (zoomButton, *this, getZoom, setZoom);
}

void VoiceContent::setStageViewOpen (bool open)
{
    StageWindow::setOpen (stageWindow, open, processor, *this, lookAndFeel,
                          [this] (bool on) { stageButton.setToggleState (on, juce::dontSendNotification); });
}

void VoiceContent::followWindow()
{
    const auto position = getTopLevelComponent()->localPointToGlobal (juce::Point<int>());

    // The pop-up moves with the editor's window; the first look only records where that is.
    if (position != lastWindowPos && lastWindowPos != juce::Point<int> (-100000, -100000) && popup != nullptr)
        popup->setTopLeftPosition (popup->getPosition() + (position - lastWindowPos));

    lastWindowPos = position;
}

void VoiceContent::toggleSlimStage (const char* switchID)
{
    const auto wasOpen = sameID (openStage, switchID);

    closeSlimStage();

    auto* panel = panelFor (switchID);

    if (panel == nullptr || wasOpen || view != View::slim)
        return;

    // Inside the pop-up the header is no drag handle.
    const auto movable = std::find (stagePanels.begin(), stagePanels.end(), panel) != stagePanels.end();

    if (movable)
        panel->setMovable (false);

    // The table's own text, which outlives any caller's.
    openStage = *std::find_if (stageSwitches().begin(), stageSwitches().end(),
                               [switchID] (const char* id) { return sameID (id, switchID); });
    popupZoom = getZoom ? getZoom() : 1.0;

    panel->setVisible (true);
    popup = std::make_unique<Slim::Popup> (*panel, popupTitle (switchID), (float) popupZoom, lookAndFeel);
    popup->onClose = [this] { closeSlimStage(); };

    auto* top = getTopLevelComponent();
    popup->open (slimStrip.localAreaToGlobal (slimStrip.anchorFor (openStage)), *top);
    slimStrip.setOpenStage (openStage);

    lastWindowPos = top->localPointToGlobal (juce::Point<int>());
}

void VoiceContent::closeSlimStage()
{
    if (popup == nullptr)
        return;

    auto* panel = popup->getContent();

    popup.reset();
    openStage = nullptr;
    slimStrip.setOpenStage (nullptr);

    // Back among the content's children, hidden until the full view shows and places it.
    if (panel != nullptr)
    {
        panel->setVisible (false);
        addChildComponent (panel);

        if (const auto lent = std::find (stagePanels.begin(), stagePanels.end(), panel); lent != stagePanels.end())
            (*lent)->setMovable (true);
    }
}
