#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A still part of a picture, drawn once into an image at its size and the display's pixel scale
// and then only copied, so that a view repainted every display frame redraws only what moves. It
// is drawn again when its size or the scale changes.
class CachedPicture
{
public:
    // Copies the picture into area, first drawing it with paint (given a context whose origin is
    // the area's top-left corner and the area's size) when it is missing or out of date.
    template <typename Paint>
    void draw (juce::Graphics& g, juce::Rectangle<float> area, Paint&& paint)
    {
        if (area.isEmpty())
            return;

        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

        if (! image.isValid() || size != area.withZeroOrigin() || scale != imageScale)
        {
            size = area.withZeroOrigin();
            imageScale = scale;
            image = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (size.getWidth() * scale)),
                                 juce::jmax (1, juce::roundToInt (size.getHeight() * scale)), true);
            juce::Graphics picture (image);
            picture.addTransform (juce::AffineTransform::scale (scale));
            paint (picture, size);
        }

        g.drawImageTransformed (image, juce::AffineTransform::scale (size.getWidth() / (float) image.getWidth(),
                                                                     size.getHeight() / (float) image.getHeight())
                                           .translated (area.getX(), area.getY()));
    }

private:
    juce::Image image;
    juce::Rectangle<float> size;
    float imageScale = 0.0f;
};
