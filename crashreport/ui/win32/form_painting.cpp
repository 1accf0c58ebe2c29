/*
 * Paints a form with GDI calls made through Gui(): the background and framed panel, the heading
 * with step markers, the surrounds of edits and images, and the owner-drawn main buttons and check
 * boxes. Small helpers convert PixelRect to RECT, fill and frame with a brush that is created and
 * deleted on each call, and draw text transparently with prefix processing off.
 * PaintFormBackground serves background erasing, PaintItemOnForm serves painting of the form
 * itself, and DrawMainButton and DrawCheckBox answer owner-draw requests for single controls.
 * Every colour is read from the system colours at the moment of painting, so a changed colour
 * scheme shows on the next paint.
 */
#include "crashreport/ui/win32/form_painting.h"

#include "base/win32/system_functions.h"
#include "base/win32/wide_text.h"
#include "crashreport/ui/form_colours.h"
#include "crashreport/ui/form_layout.h"

namespace brevant::crashreport {

namespace {

// Reads the system colour on each call rather than caching it.
PackedColour System(int index) {
    return static_cast<PackedColour>(Gui().GetSysColor(index));
}

// Converts the width/height form to the edge form that GDI takes, with right and bottom from
// Right() and Bottom().
RECT RectOf(const PixelRect& r) {
    return {r.left, r.top, r.Right(), r.Bottom()};
}

// Moves each edge inward by the amount; a negative amount grows the rectangle, as the image border
// does with -1.
RECT Deflated(RECT r, int by) {
    return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

// Empty or inverted rectangles are skipped before any brush is made, so the edge strips of a
// zero-size rectangle draw nothing; the brush lives only for this call.
void Fill(HDC dc, const RECT& r, PackedColour colour) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    HBRUSH brush = Gui().CreateSolidBrush(colour);
    Gui().FillRect(dc, &r, brush);
    Gui().DeleteObject(brush);
}

// Unlike Fill there is no emptiness check; FrameRect draws a one-pixel border just inside r.
void Frame(HDC dc, const RECT& r, PackedColour colour) {
    HBRUSH brush = Gui().CreateSolidBrush(colour);
    Gui().FrameRect(dc, &r, brush);
    Gui().DeleteObject(brush);
}

// A one-pixel frame lit from the bottom right: top and left in one colour, bottom and right in
// the other.
void SunkenFrame(HDC dc, const RECT& r, PackedColour topLeft, PackedColour bottomRight) {
    // Top and left are drawn first, so the bottom and right strips overwrite the shared top-right
    // and bottom-left corner pixels in the bottom-right colour.
    Fill(dc, {r.left, r.top, r.right, r.top + 1}, topLeft);
    Fill(dc, {r.left, r.top, r.left + 1, r.bottom}, topLeft);
    Fill(dc, {r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    Fill(dc, {r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

// The font is selected only for this call and the previous one is restored, but the background
// mode and text colour stay changed on the dc. DT_NOPREFIX shows an ampersand as written, and the
// length passed is the UTF-16 unit count.
void Text(HDC dc, HFONT font, const std::u16string& text, RECT area, UINT format, PackedColour colour) {
    HGDIOBJ old = Gui().SelectObject(dc, font);
    Gui().SetBkMode(dc, TRANSPARENT);
    Gui().SetTextColor(dc, colour);
    Gui().DrawTextW(dc, Wide(text), static_cast<int>(text.size()), &area, format | DT_NOPREFIX);
    Gui().SelectObject(dc, old);
}

// Shared formats: a single, vertically centred line, either centred or left aligned.
constexpr UINT kOneLineCentred = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
constexpr UINT kOneLineLeft = DT_SINGLELINE | DT_LEFT | DT_VCENTER;

// Draws one digit per step at the top right, and nothing for a form of one step or none. Other
// steps are plain digits in the shadow colour; the current step gets a 20-pixel boxed marker in
// the heading font.
void PaintStepMarkers(HDC dc, const NVForm& form, int width, const FormFontSet& fonts) {
    const int steps = form.Steps();
    if (steps <= 1) return;
    for (int step = 1; step <= steps; ++step) {
        // Positions count back from the right edge: with 3 steps, pitch P and width W, steps 1, 2
        // and 3 start at W - 3P - 3, W - 2P - 3 and W - P - 3.
        const int x = width - steps * kStepMarkerPitch - 3 + (step - 1) * kStepMarkerPitch;
        // Only the last decimal digit is shown, so step 10 shows '0'.
        const std::u16string number(1, static_cast<char16_t>(u'0' + step % 10));
        if (step != form.Step()) {
            Text(dc, fonts.button, number, {x, 4, x + kStepMarkerPitch, 22}, DT_SINGLELINE | DT_LEFT,
                 System(COLOR_BTNSHADOW));
            continue;
        }
        // The current step's box has its own left edge: with 3 steps, step 3 starts at width - 29
        // and step 2 at width - (P + 29), and each box is 20 pixels wide.
        const int left = width - ((steps - step) * kStepMarkerPitch + 29);
        const RECT box{left, 2, left + 20, 22};
        // Twenty one-pixel rows, each coloured by StepBoxRow from the window colour and the row
        // number, before the frame and digit go on top.
        for (int row = 0; row < 20; ++row) {
            Fill(dc, {box.left, box.top + row, box.right, box.top + row + 1}, StepBoxRow(System(COLOR_WINDOW), row));
        }
        Frame(dc, box, System(COLOR_BTNSHADOW));
        Text(dc, fonts.heading, number, box, kOneLineCentred, System(COLOR_WINDOWTEXT));
    }
}

// The check mark where the system has no Marlett font: a tick of three-pixel strokes, seven
// pixels wide, in the middle of the square.
void DrawTick(HDC dc, const RECT& square, PackedColour colour) {
    // Column 0 starts 2 rows down, column 2 is lowest at 4, and the stroke rises to row 0 at
    // column 6; each column is a 3-pixel run, so the tick covers rows 0 to 6 of a 7x7 cell.
    static constexpr int kRise[7] = {2, 3, 4, 3, 2, 1, 0};  // the stroke's top row by column
    // Centres the 7x7 cell: a 13-pixel square starting at 0 gives left and top (0 + 13 - 7) / 2 =
    // 3.
    const int left = (square.left + square.right - 7) / 2, top = (square.top + square.bottom - 7) / 2;
    for (int column = 0; column < 7; ++column) {
        const int y = top + kRise[column];
        Fill(dc, {left + column, y, left + column + 1, y + 3}, colour);
    }
}

// Any index other than the continue and skip buttons gets the cancel tint.
const MainButtonTint& TintOf(const NVItem& button) {
    switch (button.Index()) {
        case kContinueButton: return kContinueTint;
        case kSkipButton: return kSkipTint;
        default: return kCancelTint;
    }
}

}  // namespace

// Fills the whole client area with a tone derived from the button face. It then draws the framed
// panel from (8,25) to 9 pixels short of the right edge and 10 pixels above the main buttons. The
// message sits in the band above the panel, from 11 pixels in, and the step markers are drawn
// last, over its right end.
void PaintFormBackground(HDC dc, const NVForm& form, PixelSize client, int buttonsTop, const FormFontSet& fonts) {
    const PackedColour face = System(COLOR_BTNFACE);
    Fill(dc, {0, 0, client.width, client.height}, FormBackground(face));
    const RECT panel{8, 25, client.width - 9, buttonsTop - 10};
    Fill(dc, panel, face);
    Frame(dc, panel, PanelFrame(face));
    Text(dc, fonts.heading, form.Message(), {11, 6, client.width, 25}, DT_SINGLELINE | DT_LEFT,
         System(COLOR_3DDKSHADOW));
    PaintStepMarkers(dc, form, client.width, fonts);
}

// Only edits and images paint on the form; other kinds return at once. An edit gets a two-pixel
// surround around its control: a sunken frame plus a shadow frame while focused, two pale frames
// otherwise.
void PaintItemOnForm(HDC dc, const NVItem& item, bool focused) {
    const RECT outer = RectOf(item.rect);
    const PackedColour face = System(COLOR_BTNFACE), pale = PaleFrame(face);
    if (item.Kind() == FormItemKind::Edit) {
        if (focused) {
            SunkenFrame(dc, outer, System(COLOR_BTNSHADOW), System(COLOR_WINDOW));
            Frame(dc, Deflated(outer, 1), System(COLOR_BTNSHADOW));
        } else {
            Frame(dc, outer, pale);
            Frame(dc, Deflated(outer, 1), pale);
        }
        return;
    }
    if (item.Kind() != FormItemKind::Image) return;
    const FormItemDescription& d = item.Description();
    // An image fills its whole rect with the face colour and gets two pale frames when clickable.
    // A border one pixel outside the picture area is added when asked for, and the bitmap is drawn
    // at its own size at the area's corner; with no bitmap only the frames appear.
    const RECT area = RectOf(item.ImageArea());
    Fill(dc, outer, face);
    if (d.clickable) {
        Frame(dc, outer, pale);
        Frame(dc, Deflated(outer, 1), pale);
    }
    if (d.border) Frame(dc, Deflated(area, -1), System(COLOR_WINDOWTEXT));
    if (INVBitmap* bitmap = item.Bitmap()) bitmap->Draw(dc, area.left, area.top);
}

// While pressed, the caption rectangle moves one pixel down and right, so the text appears to
// sink.
void DrawMainButton(const DRAWITEMSTRUCT& draw, const NVItem& button, const FormFontSet& fonts) {
    const MainButtonTint& tint = TintOf(button);
    const RECT r = draw.rcItem;
    const int height = r.bottom - r.top;
    const PackedColour face = System(COLOR_BTNFACE);
    const bool disabled = (draw.itemState & ODS_DISABLED) != 0, focused = (draw.itemState & ODS_FOCUS) != 0;
    RECT caption = r;
    if (draw.itemState & ODS_SELECTED) caption = {r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    // Disabled: a face-coloured border around a slightly shifted face tone, with the caption in
    // white.
    if (disabled) {
        Fill(draw.hDC, r, face);
        Fill(draw.hDC, Deflated(r, 1), LighterOrDarker(face, 0x101010));
        Text(draw.hDC, fonts.button, button.Caption(), caption, kOneLineCentred, 0xFFFFFF);
    } else if (focused) {
        Fill(draw.hDC, r, System(COLOR_WINDOWTEXT));
        for (int row = 0; row < height - 2; ++row) {
            const int y = r.bottom - 2 - row;
            Fill(draw.hDC, {r.left + 1, y, r.right - 1, y + 1}, FocusedButtonRow(row, tint.step));
        }
        Frame(draw.hDC, r, tint.accent);
        Text(draw.hDC, fonts.button, button.Caption(), caption, kOneLineCentred, System(COLOR_WINDOW));
    } else {
        Fill(draw.hDC, r, face);
        Frame(draw.hDC, r, System(COLOR_BTNSHADOW));
        const RECT inner = Deflated(r, 2);
        for (int row = 0; row < inner.bottom - inner.top; ++row) {
            Fill(draw.hDC, {inner.left, inner.top + row, inner.right, inner.top + row + 1},
                 RestingButtonRow(row, tint.step));
        }
        Text(draw.hDC, fonts.heading, button.Caption(), caption, kOneLineCentred, System(COLOR_WINDOWTEXT));
    }
}

// The box is a square as tall as the control at its left edge, the caption starts 4 pixels to its
// right, and the focus rectangle surrounds only the measured caption.
void DrawCheckBox(const DRAWITEMSTRUCT& draw, const NVItem& check, const FormFontSet& fonts) {
    const RECT r = draw.rcItem;
    const int side = r.bottom - r.top;
    const PackedColour face = System(COLOR_BTNFACE);
    const bool disabled = (draw.itemState & ODS_DISABLED) != 0, pressed = (draw.itemState & ODS_SELECTED) != 0;
    Fill(draw.hDC, r, face);
    const RECT square{r.left, r.top, r.left + side, r.bottom};
    // The square shows the face colour while disabled or held down, and the window colour
    // otherwise.
    Fill(draw.hDC, square, disabled || pressed ? face : System(COLOR_WINDOW));
    Frame(draw.hDC, square, PaleFrame(face));
    if (check.Checked()) {
        // With the Marlett font the mark is its "a" glyph; without it DrawTick draws the mark.
        if (fonts.marlett) {
            Text(draw.hDC, fonts.marlett, u"a", square, kOneLineCentred, System(COLOR_WINDOWTEXT));
        } else {
            DrawTick(draw.hDC, square, System(COLOR_WINDOWTEXT));
        }
    }

    RECT caption{square.right + 4, r.top, r.right, r.bottom};
    // A disabled caption looks embossed: a white copy one pixel down and right, then the
    // shadow-coloured text over it.
    if (disabled) {
        Text(draw.hDC, fonts.item, check.Caption(), {caption.left + 1, caption.top + 1, caption.right + 1, caption.bottom + 1},
             kOneLineLeft, 0xFFFFFF);
        Text(draw.hDC, fonts.item, check.Caption(), caption, kOneLineLeft, System(COLOR_BTNSHADOW));
    } else {
        Text(draw.hDC, fonts.item, check.Caption(), caption, kOneLineLeft, System(COLOR_WINDOWTEXT));
    }
    if (draw.itemState & ODS_FOCUS) {
        // DT_CALCRECT measures without drawing, and it needs the item font selected, which is
        // restored right after.
        RECT measured{0, 0, 0, 0};
        HGDIOBJ old = Gui().SelectObject(draw.hDC, fonts.item);
        const std::u16string text = check.Caption();
        Gui().DrawTextW(draw.hDC, Wide(text), static_cast<int>(text.size()), &measured,
                        DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        Gui().SelectObject(draw.hDC, old);
        // Centres the text height in the control: side 20 and text height 13 give top = r.top + 3.
        // The rectangle reaches one pixel around the text and is clipped to the control's right
        // edge.
        const int top = r.top + (side - (measured.bottom - measured.top)) / 2;
        RECT focus{caption.left - 1, top - 1, std::min<LONG>(caption.left + measured.right + 1, r.right),
                   top + measured.bottom + 1};
        Gui().DrawFocusRect(draw.hDC, &focus);
    }
}

}  // namespace brevant::crashreport
