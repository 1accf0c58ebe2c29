#pragma once
// Where a form's parts go: the main buttons' sizes, the form's width, every item placed from
// the top down, the form's height and the main buttons' row. Pure arithmetic over measured
// text, so that the Win32 side only measures, creates windows and paints.

#include <array>
#include <string>
#include <vector>

#include "crashreport/ui/form_definition.h"
#include "crashreport/ui/pixel_geometry.h"
#include "crashreport/ui/text_measure.h"
#include "crashreport/ui/text_wrapping.h"

namespace brevant::crashreport {

// The fonts a form measures in.
struct FormFonts {
    const TextMeasure& ownerDrawButton;  // Arial 15: owner-drawn main buttons
    const TextMeasure& standardButton;   // Tahoma 11: standard main buttons, and every item
    const TextMeasure& message;          // bold Arial 15: the heading
};

struct FormMetrics {
    PixelSize checkMark;  // the menu check mark
    int screenHeight = 0;
};

// What placing an item needs beyond its description.
struct ItemToPlace {
    const FormItemDescription* description = nullptr;
    PixelSize bitmapSize;  // images: the picture they show; 0 × 0 when none
};

struct PlacedItem {
    PixelRect rect;           // the item with its frame or margin
    PixelRect window;         // the item's window (edits sit 2 pixels inside their frame)
    PixelSize pictureSize;    // images: the size their picture is shown in
    WrappedText labelLines;   // labels: the caption as broken into lines
};

struct FormLayout {
    PixelSize client;
    std::array<PixelRect, 3> mainButtons;  // Continue, Skip, Cancel
    std::vector<PlacedItem> items;         // the definition's items in order
};

inline constexpr int kFormItemLeft = 21;
inline constexpr int kFormItemsTop = 40;
inline constexpr int kFormMinWidth = 315;
inline constexpr int kStepMarkerPitch = 19;

PixelSize MainButtonSize(const FormItemDescription& button, const FormFonts& fonts);

int FormWidth(const std::array<PixelSize, 3>& mainButtons, int minWidth, std::u16string_view message, int steps,
              const FormFonts& fonts);

// The size a picture is shown in to fit the box, its aspect ratio kept; the box itself when
// there is no picture.
PixelSize FitInto(PixelSize picture, PixelSize box);

// Places one item at y for a form of the given width; y moves on past it (last: no gap after).
PlacedItem PlaceItem(const ItemToPlace& item, int formWidth, int& y, bool last, const FormFonts& fonts,
                     const FormMetrics& metrics);

FormLayout LayOutForm(const FormDescription& form, const std::vector<ItemToPlace>& items, int steps,
                      const FormFonts& fonts, const FormMetrics& metrics);

}  // namespace brevant::crashreport
