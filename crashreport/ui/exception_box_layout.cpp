/*
 * Computes the exception box's geometry without touching any window: button slot widths from the
 * measured captions, whether the right group stacks into a column, how many button rows there are,
 * how wide the message may wrap, and where each part goes. LayOutExceptionBox runs these steps in
 * order: widths, grouping and rows, width needs, wrapping, client width, the first button row,
 * button placement, the message rectangle and, for a full box with the report, the details area.
 * The placement helpers write into the layout they are given and read its widths, rows and client
 * width, so those must be set before they run.
 */
#include "crashreport/ui/exception_box_layout.h"

#include <algorithm>

#include "crashreport/ui/text_wrapping.h"

namespace brevant::crashreport {

namespace {

constexpr int kCaptionPadding = 39;   // image, margins and frame around a caption
constexpr int kWindowInset = 4;       // a button's window is this much narrower than its slot
constexpr int kRowGap = 4;            // between the rows of buttons
constexpr int kSimpleNarrowest = 75;  // the simple box's buttons have at least a standard width
constexpr int kSimpleWidened = 79;
constexpr int kIconRoom = 40;
constexpr int kMessageLeft = 11, kMessageTop = 12, kMessageLeftWithIcon = 51;
constexpr int kIconLineHeight = 26;  // a shorter message stands beside the icon's middle

// The left group always fills the last row from the left edge; the right group either joins that
// row at the right or stacks into a column.
constexpr BoxButton kLeftGroup[] = {bSendBugReport, bSaveBugReport, bPrintBugReport, bShowBugReport};
constexpr BoxButton kRightGroup[] = {bContinueApplication, bRestartApplication, bCloseApplication};

int ButtonHeight(const BoxLayoutInput& input) {
    if (input.simpleBox) return 23;
    return input.uglyButtons ? 26 : 22;
}

PerBoxButton<int> ButtonWidths(const BoxLayoutInput& input, const TextMeasure& measure) {
    PerBoxButton<int> widths{};
    for (int b = 0; b < kBoxButtonCount; ++b)
        if (input.shown[b]) widths[b] = measure.LineWidth(input.captions[b]) + kCaptionPadding;
    if (input.simpleBox)
        for (BoxButton b : {bContinueApplication, bShowBugReport})
            if (input.shown[b] && widths[b] < kSimpleNarrowest) widths[b] = kSimpleWidened;
    return widths;
}

int SumOf(const PerBoxButton<int>& widths, std::initializer_list<BoxButton> buttons) {
    int sum = 0;
    for (BoxButton b : buttons) sum += widths[b];
    return sum;
}

// The box's needed width and the margin its message leaves beside it.
struct Reach {
    int needed = 0;
    int reserved = 0;
};

Reach WidthNeeds(const BoxLayoutInput& input, const BoxLayout& layout) {
    const PerBoxButton<int>& w = layout.widths;
    Reach reach;
    if (input.simpleBox) {
        // Both buttons plus the margins and gap around them; reserved is the margin the wrapped
        // message keeps free.
        reach.needed = input.shown[bShowBugReport] ? w[bContinueApplication] + w[bShowBugReport] + 28
                                                   : w[bContinueApplication] + 26;
        reach.reserved = 20;
    } else if (layout.stacked) {
        // The left group beside the single right column, which the message must also leave free
        // beside it (rightGroupWidth + 34).
        reach.needed =
            SumOf(w, {bSendBugReport, bSaveBugReport, bPrintBugReport, bShowBugReport}) + layout.rightGroupWidth + 8;
        reach.reserved = layout.rightGroupWidth + 34;
    } else {
        // Hidden buttons add 0, so this sums the shown buttons of a single row.
        for (int width : w) reach.needed += width;
        reach.needed += 8;
        reach.reserved = 20;
    }
    // The icon takes 40 pixels beside the message.
    if (input.withIcon) reach.reserved += kIconRoom;
    return reach;
}

void PlaceFullBoxButtons(const BoxLayoutInput& input, int firstRowY, BoxLayout& layout) {
    const int step = layout.buttonHeight + kRowGap;
    auto rowY = [&](int row) { return firstRowY + row * step; };
    auto place = [&](BoxButton b, int x, int row, int width) {
        // The window is 4 pixels narrower than its slot, which leaves a gap before the next slot.
        layout.buttons[b] = PixelRect{x, rowY(row), width - kWindowInset, layout.buttonHeight};
    };
    int x = 6;
    for (BoxButton b : kLeftGroup) {
        if (!input.shown[b]) continue;
        place(b, x, layout.rows - 1, layout.widths[b]);
        x += layout.widths[b];
    }
    if (layout.stacked) {
        // One column at the right: continue beside the message, restart below it, close last.
        x = layout.client.width - layout.rightGroupWidth - 2;
        // With two of the three shown, rows is 2 and each of the pair gets its own row; with all
        // three, rows is 3.
        const int restartRow = input.shown[bContinueApplication] ? 1 : 0;
        const int rows[] = {0, restartRow, layout.rows - 1};
        for (int i = 0; i < 3; ++i)
            if (input.shown[kRightGroup[i]]) place(kRightGroup[i], x, rows[i], layout.rightGroupWidth);
        return;
    }
    // Here rows is always 2, so the right group shares row 1 with the left group and ends 2 pixels
    // from the right edge.
    x = layout.client.width - SumOf(layout.widths, {bContinueApplication, bRestartApplication, bCloseApplication}) - 2;
    for (BoxButton b : kRightGroup) {
        if (!input.shown[b]) continue;
        place(b, x, 1, layout.widths[b]);
        x += layout.widths[b];
    }
}

void PlaceSimpleBoxButtons(const BoxLayoutInput& input, int firstRowY, BoxLayout& layout) {
    const int ok = layout.widths[bContinueApplication], details = layout.widths[bShowBugReport];
    const bool withDetails = input.shown[bShowBugReport];
    // The buttons are centred with a 2-pixel gap between them. Example: a client width of 300 and
    // two 79-pixel slots give x = (302 − 158) / 2 = 72, and the details button starts at 153.
    int x = withDetails ? (layout.client.width + 2 - ok - details) / 2 : (layout.client.width + 4 - ok) / 2;
    // One row step below firstRowY, to match the two button heights that the client height allows
    // for.
    const int y = firstRowY + layout.buttonHeight + kRowGap;
    layout.buttons[bContinueApplication] = PixelRect{x, y, ok - kWindowInset, layout.buttonHeight};
    x += ok + 2;
    if (withDetails) layout.buttons[bShowBugReport] = PixelRect{x, y, details - kWindowInset, layout.buttonHeight};
}

}  // namespace

std::u16string BreakMessageIntoSentences(std::u16string message) {
    // From the end, so that each break leaves the positions before it where they were.
    const int length = static_cast<int>(message.size());
    // Only i from length − 10 down to 20 is checked, and the length is taken before any insertion,
    // so a message shorter than 30 characters is never broken. Example: in a 40-character message
    // with a period at index 24, i = 25 lies within 20..30, and the space after the period becomes
    // \r\n.
    for (int i = length - 10; i >= 20; --i) {
        if (message[i - 1] == u'.' && message[i] == u' ') {
            message[i] = u'\r';
            message.insert(message.begin() + i + 1, u'\n');
        }
    }
    return message;
}

BoxLayout LayOutExceptionBox(const BoxLayoutInput& input, const TextMeasure& measure) {
    BoxLayout layout;
    layout.buttonHeight = ButtonHeight(input);
    layout.widths = ButtonWidths(input, measure);
    const PerBoxButton<int>& w = layout.widths;
    // Because hidden buttons have width 0, these maxima cover only shown buttons; the paint buffer
    // is as wide as the widest button window.
    layout.rightGroupWidth = std::max({w[bContinueApplication], w[bRestartApplication], w[bCloseApplication]});
    layout.paintBufferWidth = std::max({layout.rightGroupWidth, w[bSendBugReport], w[bSaveBugReport],
                                        w[bPrintBugReport], w[bShowBugReport]}) -
                              kWindowInset;

    int rightShown = 0;
    for (BoxButton b : kRightGroup) rightShown += input.shown[b] ? 1 : 0;
    const bool leftShown =
        std::any_of(std::begin(kLeftGroup), std::end(kLeftGroup), [&](BoxButton b) { return input.shown[b]; });
    // Stacking needs a full box, at least two right-group buttons and at least one left-group
    // button.
    layout.stacked = !input.simpleBox && rightShown > 1 && leftShown;
    // One row beside the message, one below it; a single button (or none) of the right group
    // still leaves the buttons below the message, never beside or above it.
    layout.rows = rightShown;
    // Two stacked right buttons give 2 rows and three give 3; every other case gives 2.
    if (rightShown <= 1 || (rightShown == 3 && !layout.stacked)) layout.rows = 2;

    // Must follow stacked and rows, which WidthNeeds reads.
    const Reach reach = WidthNeeds(input, layout);
    if (input.withIcon) layout.icon = PixelRect{9, 10, kBoxIconSide, kBoxIconSide};

    const WrappedText wrapped =
        WrapText(input.message, std::max(reach.needed, kBoxNarrowestWrapWidth) - reach.reserved, measure);
    layout.messageText = wrapped.Joined();
    PixelSize text = wrapped.size;
    // A wrapped text wider than two thirds of the screen counts as only that wide.
    text.width = std::min(text.width, input.screen.width * 2 / 3);
    layout.client.width = std::max(reach.needed, text.width + reach.reserved);
    if (input.withDetails)
        layout.client.width = std::max(layout.client.width,
                                       std::min(kBoxNarrowestWrapWidth, input.screen.width - 5 * input.captionHeight));

    // A message lower than 26 pixels stands beside the icon, and the buttons then start at 31.
    const bool besideIcon = input.withIcon && text.height < kIconLineHeight;
    int firstRowY = besideIcon ? 31 : text.height + 5;
    // With three stacked rows, row 0 moves up beside the message, but no higher than y = 7.
    if (layout.stacked && layout.rows == 3) firstRowY = std::max(firstRowY - (layout.buttonHeight + kRowGap), 7);

    if (input.simpleBox) {
        PlaceSimpleBoxButtons(input, firstRowY, layout);
        // The buttons end at firstRowY + 2 × height + 4, so this leaves 11 pixels below them.
        layout.client.height = firstRowY + 2 * layout.buttonHeight + 15;
    } else {
        PlaceFullBoxButtons(input, firstRowY, layout);
        // Room for every row with its gap, plus 2.
        layout.client.height = firstRowY + (layout.buttonHeight + kRowGap) * layout.rows + 2;
    }

    layout.message = PixelRect{input.withIcon ? kMessageLeftWithIcon : kMessageLeft,
                               besideIcon ? kMessageTop + (kIconLineHeight - text.height) / 2 : kMessageTop, text.width,
                               text.height};

    if (input.withDetails && !input.simpleBox) {
        const int above = layout.client.height;
        // Never taller than the screen leaves room for, and never shorter than the part above.
        layout.client.height = std::max(
            above, std::min(layout.client.height + kBoxDetailsHeight, input.screen.height - 5 * input.captionHeight));
        layout.details =
            PixelRect{5, above + 2, layout.client.width - 9, std::max(0, layout.client.height - above - 6)};
    }
    return layout;
}

int ListGrowth(int neededHeight, int givenHeight) {
    // With a given height of 100, a needed 150 grows by 50, while a needed 200 or 90 grows by
    // nothing; a given height of 0 never grows.
    return neededHeight > givenHeight && neededHeight < 2 * givenHeight ? neededHeight - givenHeight : 0;
}

}  // namespace brevant::crashreport
