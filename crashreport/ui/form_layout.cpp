/*
 * Sizes the three main buttons first, because their summed widths, with the heading and the
 * minimum, fix the form's width. Each item is then placed top-down at that width, every PlaceItem
 * call moving one shared y cursor past the item and its gap. The final cursor plus the tallest
 * visible main button gives the client height. The main buttons are then set on one row along the
 * bottom. Items are measured in the standard-button font, and main buttons in the font their kind
 * draws with.
 */
#include "crashreport/ui/form_layout.h"

#include <algorithm>
#include <cmath>

namespace brevant::crashreport {

namespace {

// With kFormItemLeft at 21 this is 25, so an item spans formWidth - 46 pixels: a 315-wide form
// leaves 269 for a label to wrap in.
constexpr int kFormRightMargin = 46 - kFormItemLeft;  // an item is at most the width less 46

bool StandardButton(const FormItemDescription& button) {
    return button.noOwnerDraw;
}

// The gap after an item: its spacing, none after the last, 4 after a one-line label that asks
// ("name:", "why?"), else 12.
int GapAfter(const FormItemDescription& item, const PlacedItem& placed, bool last) {
    // A nonzero spacing wins even on the last item.
    if (item.spacing != 0) return item.spacing;
    if (last) return 0;
    if (item.kind == FormItemKind::Label && placed.labelLines.lines.size() == 1 && !item.caption.empty() &&
        (item.caption.back() == u':' || item.caption.back() == u'?')) {
        return 4;
    }
    return 12;
}

// Widens the rect by the amount on every side, keeping its centre: {21, 40, 32, 32} grown by 2 is
// {19, 38, 36, 36}.
PixelRect Grown(PixelRect rect, int by) {
    return {rect.left - by, rect.top - by, rect.width + 2 * by, rect.height + 2 * by};
}

PlacedItem PlaceImage(const ItemToPlace& item, int formWidth, int y, const FormMetrics& metrics) {
    const FormItemDescription& d = *item.description;
    // A clickable picture gets 6 pixels of margin and a border 2 more, so up to 8 on each side.
    const int margin = (d.clickable ? 6 : 0) + (d.border ? 2 : 0);
    PixelSize box{32, 32};
    if (d.width > 0 && d.height > 0) {
        box = {d.width, d.height};
    } else if (item.bitmapSize.width > 0 && item.bitmapSize.height > 0) {
        box = item.bitmapSize;
    }
    // The width cap leaves the margin plus 42 pixels of the form free, and no picture takes more
    // than a third of the screen's height.
    box.width = std::min(box.width, formWidth - margin - 42);
    box.height = std::min(box.height, metrics.screenHeight / 3);
    PlacedItem placed;
    // The picture keeps its aspect ratio inside the capped box: a 640 × 480 bitmap in a 200 × 200
    // box shows at 200 × 150.
    placed.pictureSize = item.bitmapSize.width > 0 ? FitInto(item.bitmapSize, box) : box;
    placed.rect = Grown({kFormItemLeft + margin, y + margin, placed.pictureSize.width, placed.pictureSize.height},
                        margin);
    return placed;
}

}  // namespace

PixelSize MainButtonSize(const FormItemDescription& button, const FormFonts& fonts) {
    PixelSize size;
    if (StandardButton(button)) {
        const int caption = fonts.standardButton.LineWidth(button.caption);
        // Standard buttons are 23 high and at least 75 wide, so a 60-pixel caption gives 80.
        // Owner-drawn ones are 32 high and at least 85 wide, so a 70-pixel caption gives 90.
        size = {caption < 55 ? 75 : caption + 20, 23};
    } else {
        const int caption = fonts.ownerDrawButton.LineWidth(button.caption);
        size = {caption <= 64 ? 85 : caption + 20, 32};
    }
    // A width of -8 takes 8 pixels off FormWidth's sum. In a row where Skip follows Continue, it
    // cancels the 8-pixel gap, so Skip's right edge equals Continue's.
    if (button.invisible) size.width = -8;
    return size;
}

int FormWidth(const std::array<PixelSize, 3>& mainButtons, int minWidth, std::u16string_view message, int steps,
              const FormFonts& fonts) {
    const int buttons = mainButtons[0].width + mainButtons[1].width + mainButtons[2].width + 32;
    // Each step adds a marker's pitch beside the heading: a 250-pixel message with 3 steps needs
    // 250 + 57 + 36 = 343.
    const int heading = fonts.message.TextWidth(message) + steps * kStepMarkerPitch + 36;
    return std::max({buttons, kFormMinWidth, minWidth, heading});
}

PixelSize FitInto(PixelSize picture, PixelSize box) {
    if (picture.width <= 0 || picture.height <= 0) return box;
    if (picture == box) return picture;
    // The smaller ratio makes both sides fit. The max with 1 keeps a thin picture at least a pixel
    // on each side, as 1000 × 2 into 100 × 100 gives 100 × 1.
    const double scale = std::min(static_cast<double>(box.width) / picture.width,
                                  static_cast<double>(box.height) / picture.height);
    return {std::max(1, static_cast<int>(std::lround(picture.width * scale))),
            std::max(1, static_cast<int>(std::lround(picture.height * scale)))};
}

PlacedItem PlaceItem(const ItemToPlace& item, int formWidth, int& y, bool last, const FormFonts& fonts,
                     const FormMetrics& metrics) {
    const FormItemDescription& d = *item.description;
    const TextMeasure& font = fonts.standardButton;
    const int itemWidth = formWidth - kFormItemLeft - kFormRightMargin;
    PlacedItem placed;
    switch (d.kind) {
        case FormItemKind::Label:
            // Labels start 2 pixels above the cursor, so the cursor ends 2 pixels higher than the
            // label's height alone would put it.
            y -= 2;
            placed.labelLines = WrapText(d.caption, itemWidth, font);
            placed.rect = {kFormItemLeft, y, placed.labelLines.size.width, placed.labelLines.size.height};
            break;
        case FormItemKind::Edit: {
            const int height = font.LineHeight() * std::max(1, d.lines) + 2;
            // The window sits 2 pixels in from the cursor and kFormItemLeft, and its rect grown by
            // 2 is the frame, starting at the cursor itself.
            placed.window = {kFormItemLeft + 2, y + 2, itemWidth, height};
            placed.rect = Grown(placed.window, 2);
            break;
        }
        case FormItemKind::CheckBox:
            placed.rect = {kFormItemLeft, y, font.LineWidth(d.caption) + metrics.checkMark.width + 8,
                           std::max(font.LineHeight(), metrics.checkMark.height)};
            break;
        case FormItemKind::Button:
            placed.rect = {kFormItemLeft, y, std::max({font.LineWidth(d.caption) + 32, 70, d.minWidth}),
                           font.LineHeight() + 10};
            break;
        case FormItemKind::Image:
            placed = PlaceImage(item, formWidth, y, metrics);
            break;
    }
    if (d.kind != FormItemKind::Edit) placed.window = placed.rect;
    // The cursor moves to the bottom of the frame, not of an edit's window, and then past the gap.
    y = placed.rect.Bottom() + GapAfter(d, placed, last);
    return placed;
}

FormLayout LayOutForm(const FormDescription& form, const std::vector<ItemToPlace>& items, int steps,
                      const FormFonts& fonts, const FormMetrics& metrics) {
    FormLayout layout;
    std::array<PixelSize, 3> buttons;
    for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i] = MainButtonSize(form.mainButtons[i], fonts);
    const int width = FormWidth(buttons, form.minWidth, form.message, steps, fonts);

    int y = kFormItemsTop;
    for (std::size_t i = 0; i < items.size(); ++i) {
        layout.items.push_back(PlaceItem(items[i], width, y, i + 1 == items.size(), fonts, metrics));
    }
    int buttonHeight = 0;  // of the buttons one sees
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (!form.mainButtons[i].invisible) buttonHeight = std::max(buttonHeight, buttons[i].height);
    }
    // The tallest visible button's top lands 24 pixels below the cursor and its bottom 9 above the
    // client's edge: a cursor at 200 with 23-high buttons gives a height of 256 and tops at 224.
    const int height = buttonHeight + y + 33;
    layout.client = {width, height};

    auto& [continueButton, skipButton, cancelButton] = layout.mainButtons;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // Every button is bottom-aligned whatever its height. This loop also resets each left to
        // 0, so the lefts can only be set after it.
        layout.mainButtons[i] = {0, height - buttons[i].height - 9, buttons[i].width, buttons[i].height};
    }
    cancelButton.left = width - cancelButton.width - 8;
    const bool standardPair = StandardButton(form.mainButtons[kContinueButton]) &&
                              StandardButton(form.mainButtons[kCancelButton]) &&
                              form.mainButtons[kSkipButton].invisible;
    // Two standard buttons with Skip hidden pair up at the right, Continue just left of Cancel.
    // Otherwise Continue opens the row at the left and Skip follows it.
    if (standardPair) {
        continueButton.left = cancelButton.left - 8 - continueButton.width;
        skipButton.left = 8;
    } else {
        continueButton.left = 8;
        skipButton.left = continueButton.Right() + 8;
    }
    return layout;
}

}  // namespace brevant::crashreport
