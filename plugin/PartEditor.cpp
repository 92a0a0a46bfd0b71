#include "plugin/PartEditor.h"

#include "engine/processor/VoiceProcessor.h"
#include "kit/WindowSettings.h"
#include "kit/Zoom.h"

PartEditor::PartEditor (VoiceProcessor& voiceProcessor)
    : juce::AudioProcessorEditor (voiceProcessor),
      pluginName (voiceProcessor.build.pluginName),
      content (voiceProcessor)
{
    addAndMakeVisible (content);

    content.getZoom = [this] { return (double) getWidth() / (double) content.getWidth(); };
    content.setZoom = [this] (double zoom) { applyZoom (zoom); };

    setResizable (false, false);

    // A stored zoom that is not a number reads as missing.
    applyZoom (pelk::settings::zoomFor (pluginName, 1.0));
}

PartEditor::~PartEditor() = default;

void PartEditor::applyZoom (double zoom)
{
    zoom = pelk::zoom::clamp (zoom);
    setSize (juce::roundToInt (content.getWidth() * zoom), juce::roundToInt (content.getHeight() * zoom));
}

void PartEditor::resized()
{
    const auto scale = (double) getWidth() / (double) content.getWidth();

    content.setTransform (juce::AffineTransform::scale ((float) scale));
    content.setBounds (0, 0, content.getWidth(), content.getHeight());

    // Stored only when it differs from what is stored; the first open of a plug-in stores 1.
    pelk::settings::saveZoom (pluginName, std::nearbyint (scale * 100.0) / 100.0);
}
