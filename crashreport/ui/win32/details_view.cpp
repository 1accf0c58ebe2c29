/*
 * Shows a crash report in a tab control whose tabs follow the report's part names. The selected
 * tab is shown either as an owner-drawn report list or as a read-only multiline edit. Update first
 * brings the tab captions in line with DetailsTabNames. CheckCurrentTab then compares the selected
 * index and its text with what is shown, and destroys and rebuilds the child control only on a
 * change. The tab control and the child are both subclassed with this object as reference data:
 * TabsProc takes the list's draw requests to DrawRow, which paints from presentation_, and both
 * procedures send Ctrl+C to the copy callback. ShutDown must run before the windows go, so that
 * the child is destroyed and later updates show nothing.
 */
#include "crashreport/ui/win32/details_view.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "base/win32/system_functions.h"
#include "base/win32/wide_text.h"
#include "crashreport/core/win32/caught_exception.h"
#include "crashreport/ui/colour_arithmetic.h"
#include "crashreport/ui/details_cells.h"

namespace brevant::crashreport {

namespace {

constexpr UINT_PTR kSubclassId = 0x515258;  // "QRX"
// Longest tab caption read back; the buffers hold one more character so the text stays terminated.
constexpr int kTabTextLimit = 260;

// Callers pass a named local string and use the pointer within a single call, so the source string
// outlives that call.
const wchar_t* W(const std::u16string& text) {
    return Wide(text);
}

// Reads the current tab captions in order, for comparison with the names the report wants; an
// empty tab control gives an empty vector.
std::vector<std::u16string> TabTexts(HWND tabs) {
    std::vector<std::u16string> texts;
    const int count = static_cast<int>(Gui().SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // Zero-filled, so a tab whose text cannot be read still yields an empty caption.
        wchar_t text[kTabTextLimit + 1] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = kTabTextLimit + 1;
        Gui().SendMessageW(tabs, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
        texts.push_back(FromWide(text));
    }
    return texts;
}

// Fills with a solid colour.
void Fill(HDC dc, const RECT& area, std::uint32_t colour) {
    // The brush lives for this one fill only, so repeated row painting does not pile up GDI
    // objects.
    HBRUSH brush = Gui().CreateSolidBrush(colour);
    Gui().FillRect(dc, &area, brush);
    Gui().DeleteObject(brush);
}

// True for a drive letter, a colon and a backslash at the start, as in C:\Windows\app.exe; text
// shorter than three characters never qualifies.
bool StartsLikeAPath(const std::u16string& text) {
    return text.size() >= 3 && ((text[0] >= u'A' && text[0] <= u'Z') || (text[0] >= u'a' && text[0] <= u'z')) &&
           text[1] == u':' && text[2] == u'\\';
}

// Any format other than Right or Centred draws left-aligned.
UINT AlignmentOf(ColumnFormat format) {
    switch (format) {
        case ColumnFormat::Right:
            return DT_RIGHT;
        case ColumnFormat::Centred:
            return DT_CENTER;
        default:
            return DT_LEFT;
    }
}

}  // namespace

// If the tab control cannot be created, tabs_ stays null, and Update and ShutDown then return at
// once. The subclass carries this pointer, so the object must not move while the window lives.
DetailsView::DetailsView(HWND parent, const PixelRect& area, HFONT textFont, HFONT monospacedFont,
                         std::function<void()> copy)
    : textFont_(textFont), monospacedFont_(monospacedFont), copy_(std::move(copy)) {
    imageList_ = Controls().ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    HDC screen = Gui().GetDC(nullptr);
    // Fewer than 15 bits per pixel counts as low colour: 8 bits on 1 plane gives true, 16 bits
    // gives false. DrawRow then picks other colours for its backgrounds, frame and separators.
    lowColour_ = Gui().GetDeviceCaps(screen, BITSPIXEL) * Gui().GetDeviceCaps(screen, PLANES) < 15;
    Gui().ReleaseDC(nullptr, screen);
    tabs_ = Gui().CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                  area.left, area.top, area.width + 2, area.height + 2, parent, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!tabs_) return;
    Gui().SendMessageW(tabs_, WM_SETFONT, reinterpret_cast<WPARAM>(textFont_), FALSE);
    Controls().SetWindowSubclass(tabs_, TabsProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

DetailsView::~DetailsView() {
    // ShutDown destroys the child while its parent, the tab control, still exists.
    ShutDown();
    if (tabs_) {
        // The subclass is removed before destruction, so messages sent while the tab control is
        // destroyed no longer reach TabsProc with this object.
        Controls().RemoveWindowSubclass(tabs_, TabsProc, kSubclassId);
        Gui().DestroyWindow(tabs_);
    }
    // The bold font is made only when DrawRow first needs it, so it may still be null.
    if (boldFont_) Gui().DeleteObject(boldFont_);
    if (imageList_) Controls().ImageList_Destroy(imageList_);
}

void DetailsView::Update(const DetailsSnapshot& report) {
    if (!tabs_) return;
    // The tabs must match the report before the selection is read, because deletions and
    // insertions can move or clear the selected index.
    CheckTabs(report);
    CheckCurrentTab(report);
    if (Gui().SendMessageW(tabs_, TCM_GETCURSEL, 0, 0) < 0 && Gui().SendMessageW(tabs_, TCM_GETITEMCOUNT, 0, 0) > 0) {
        // Nothing selected yet: the tab shown before (or the one left of it), a leak report's first.
        const int count = static_cast<int>(Gui().SendMessageW(tabs_, TCM_GETITEMCOUNT, 0, 0));
        // The previously shown index is clamped to the tabs that exist: currentTab_ 4 with 3 tabs
        // gives 2, and currentTab_ -1 gives 0.
        const int tab = IsLeakReport(report) ? 0 : std::clamp(currentTab_, 0, count - 1);
        Gui().SendMessageW(tabs_, TCM_SETCURSEL, tab, 0);
        // Called again because the call above saw no selection and showed nothing.
        CheckCurrentTab(report);
    }
}

void DetailsView::ShowSelectedTab(const DetailsSnapshot& report) {
    CheckCurrentTab(report);
}

void DetailsView::CheckTabs(const DetailsSnapshot& report) {
    // The indexes are applied exactly as the plan lists them, deletions before insertions, so the
    // plan must order them to stay valid while items shift.
    const TabReconciliation plan = PlanTabReconciliation(TabTexts(tabs_), DetailsTabNames(report));
    for (std::size_t index : plan.deletions) Gui().SendMessageW(tabs_, TCM_DELETEITEM, index, 0);
    for (const TabInsertion& insertion : plan.insertions) {
        std::u16string name = insertion.name;
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        // A local copy keeps the wide text alive through the insert message.
        item.pszText = const_cast<wchar_t*>(W(name));
        Gui().SendMessageW(tabs_, TCM_INSERTITEMW, insertion.position, reinterpret_cast<LPARAM>(&item));
    }
    // The whole tab strip is repainted only when the plan changed something.
    if (plan.Changes()) Gui().InvalidateRect(tabs_, nullptr, TRUE);
}

void DetailsView::CheckCurrentTab(const DetailsSnapshot& report) {
    // During shutdown the index is forced to -1, so the child is torn down and nothing new is
    // created.
    const int tab = shuttingDown_ ? -1 : static_cast<int>(Gui().SendMessageW(tabs_, TCM_GETCURSEL, 0, 0));
    const CurrentTabContent content = ChooseCurrentTab(tab, report);
    // The control is kept when the same tab still shows the same text; a changed text in the same
    // tab rebuilds it, which is how a growing report refreshes the view.
    if (tab == currentTab_ && content.text == currentContent_ && (control_ || tab < 0)) return;
    if (control_) {
        Controls().RemoveWindowSubclass(control_, ControlProc, kSubclassId);
        Gui().DestroyWindow(control_);
        control_ = nullptr;
    }
    // Cleared before the early return, so DrawRow, which indexes presentation_.rows, finds no
    // stale rows.
    presentation_ = {};
    currentTab_ = tab;
    currentContent_ = content.text;
    if (tab < 0) return;
    presentation_ = PresentTab(content);
    const RECT area = DisplayArea();
    if (presentation_.ShowsList())
        ShowList(area);
    else
        ShowText(area, content.text);
    // ShowList and ShowText leave control_ null on failure; only a created control is subclassed.
    if (control_) Controls().SetWindowSubclass(control_, ControlProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

// The tab's display area, with a small margin, in the tab control's coordinates.
RECT DetailsView::DisplayArea() const {
    RECT area;
    Gui().GetClientRect(tabs_, &area);
    // TCM_ADJUSTRECT with FALSE turns the client rectangle into the display area below the tabs.
    // Then left moves 1 px out, top 2 px down, and every side moves 3 px in: (4,24,396,296)
    // becomes (6,29,393,293).
    Gui().SendMessageW(tabs_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    area.left -= 1;
    area.top += 2;
    return {area.left + 3, area.top + 3, area.right - 3, area.bottom - 3};
}

// The list is created hidden and shown only after its columns are filled and sized. Owner-draw
// makes it send WM_DRAWITEM to its parent, the tab control, where TabsProc picks the request up.
void DetailsView::ShowList(const RECT& area) {
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LVS_REPORT |
                  LVS_SINGLESEL | LVS_OWNERDRAWFIXED | LVS_NOSORTHEADER;
    if (!presentation_.showHeader) style |= LVS_NOCOLUMNHEADER;
    control_ = Gui().CreateWindowExW(0, WC_LISTVIEWW, L"", style, area.left, area.top, area.right - area.left,
                                     area.bottom - area.top, tabs_, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!control_) return;
    Gui().SendMessageW(control_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_DOUBLEBUFFER, LVS_EX_DOUBLEBUFFER);
    Gui().SendMessageW(control_, WM_SETFONT,
                       reinterpret_cast<WPARAM>(presentation_.monospaced ? monospacedFont_ : textFont_), FALSE);
    Gui().SendMessageW(control_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(imageList_));
    const auto& columns = presentation_.columns;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        std::u16string caption = columns[c].caption;
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_FMT;
        column.fmt = static_cast<int>(columns[c].format);
        column.pszText = const_cast<wchar_t*>(W(caption));
        Gui().SendMessageW(control_, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
    }
    // Every cell is set, so that the rows read as text from outside too; the drawing is ours.
    for (std::size_t r = 0; r < presentation_.rows.size(); ++r) {
        // ListCellTexts gives one text per column; the first cell inserts the row item, and the
        // others set its subitems.
        const std::vector<std::u16string> cells = ListCellTexts(presentation_.rows[r], columns);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            std::u16string text = cells[c];
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = static_cast<int>(r);
            item.iSubItem = static_cast<int>(c);
            item.pszText = const_cast<wchar_t*>(W(text));
            Gui().SendMessageW(control_, c == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, r,
                               reinterpret_cast<LPARAM>(&item));
        }
    }
    // Each column is fitted to the wider of its contents and its header.
    for (std::size_t c = 0; c < columns.size(); ++c)
        Gui().SendMessageW(control_, LVM_SETCOLUMNWIDTH, c, LVSCW_AUTOSIZE_USEHEADER);
    Gui().ShowWindow(control_, SW_SHOW);
}

// Shown at once. With only a vertical scroll bar, long lines wrap at the control's width.
void DetailsView::ShowText(const RECT& area, const std::u16string& text) {
    control_ = Gui().CreateWindowExW(0, L"Edit", W(text),
                                     WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER |
                                         WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_WANTRETURN,
                                     area.left, area.top, area.right - area.left, area.bottom - area.top, tabs_,
                                     nullptr, GetModuleHandleW(nullptr), nullptr);
    if (control_)
        Gui().SendMessageW(control_, WM_SETFONT,
                           reinterpret_cast<WPARAM>(presentation_.monospaced ? monospacedFont_ : textFont_), FALSE);
}

// Adds dx and dy to the outer size of the tab control and of the child, keeping their positions: a
// 400x300 tab control with dx 20 and dy -10 becomes 420x290.
void DetailsView::Resize(int dx, int dy) {
    for (HWND window : {tabs_, control_}) {
        if (!window) continue;
        RECT r;
        Gui().GetWindowRect(window, &r);
        Gui().SetWindowPos(window, nullptr, 0, 0, r.right - r.left + dx, r.bottom - r.top + dy,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

int DetailsView::MissingListHeight() const {
    // Zero when no list is shown.
    if (!control_ || !presentation_.ShowsList()) return 0;
    RECT client;
    Gui().GetClientRect(control_, &client);
    // Asks the list for the size that holds every row at its present client width; the high word
    // of the answer is that height. With rows needing 180 px and a 150 px client, the result is
    // 30; a negative result means room to spare.
    const LRESULT needed = Gui().SendMessageW(control_, LVM_APPROXIMATEVIEWRECT, presentation_.rows.size(),
                                              MAKELPARAM(client.right, 0xFFFF));
    return HIWORD(needed) - (client.bottom - client.top);
}

void DetailsView::ShutDown() {
    // A second call returns at once, as does a view without a tab control.
    if (shuttingDown_ || !tabs_) return;
    shuttingDown_ = true;
    // With the flag set, CheckCurrentTab uses tab -1 and destroys the child.
    CheckCurrentTab({});
}

// Paints one row from presentation_, not from the list's own texts: column backgrounds, then
// either a heading across the row or text per column, then a selection frame or a bottom
// separator.
void DetailsView::DrawRow(const DRAWITEMSTRUCT& item) {
    const std::size_t index = item.itemID;
    // Draw requests for rows outside presentation_.rows are ignored.
    if (index >= presentation_.rows.size()) return;
    const DetailsRow& row = presentation_.rows[index];
    const auto& columns = presentation_.columns;
    const std::vector<std::u16string> cells = ListCellTexts(row, columns);
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    HDC dc = item.hDC;
    RECT rect = item.rcItem;
    Gui().SetBkMode(dc, TRANSPARENT);
    int left = rect.left;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // Widths are read from the list on every draw, so a column the user resized still paints
        // in place.
        const int width = static_cast<int>(Gui().SendMessageW(item.hwndItem, LVM_GETCOLUMNWIDTH, c, 0));
        const RECT cell{left, rect.top, left + width, rect.bottom};
        Fill(dc, cell, RowCellBackground(row.forceColor, c, columns.size(), selected, lowColour_));
        left += width;
    }
    // The strip right of the last column takes a non-first column's background, asked for as
    // column 1 of 2.
    if (left < rect.right)
        Fill(dc, {left, rect.top, rect.right, rect.bottom},
             RowCellBackground(row.forceColor, 1, 2, selected, lowColour_));
    // A row whose first cell is ">>" is a heading.
    const bool heading = !cells.empty() && cells[0] == u">>";
    if (heading) {
        // A heading runs across the row: its text without the ">> " mark.
        std::u16string text = row.captions.size() > 3 ? row.captions.substr(3) : u"";
        HGDIOBJ oldFont = nullptr;
        if (row.title) {
            // Made once, from the list's current font, and kept until the destructor.
            if (!boldFont_) {
                LOGFONTW font{};
                Gui().GetObjectW(reinterpret_cast<HFONT>(Gui().SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)),
                                 sizeof(font), &font);
                font.lfWeight = FW_BOLD;
                boldFont_ = Gui().CreateFontIndirectW(&font);
            }
            oldFont = Gui().SelectObject(dc, boldFont_);
        }
        Gui().SetTextColor(dc, row.title ? 0x000000 : 0x606060);
        RECT place{rect.left + 6, rect.top + 2, rect.right - 4, rect.bottom};
        Gui().DrawTextW(dc, W(text), -1, &place, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        if (oldFont) Gui().SelectObject(dc, oldFont);
        // Title headings get a 2 px line along their bottom.
        if (row.title) Fill(dc, {rect.left, rect.bottom - 2, rect.right, rect.bottom}, selected ? 0xA0A0A0 : 0xC0C0C0);
    } else {
        Gui().SetTextColor(dc, 0x000000);
        left = rect.left;
        for (std::size_t c = 0; c < columns.size() && c < cells.size(); ++c) {
            const int width = static_cast<int>(Gui().SendMessageW(item.hwndItem, LVM_GETCOLUMNWIDTH, c, 0));
            RECT place{left + (c == 0 ? 6 : 4), rect.top + 2, left + width - 4, rect.bottom};
            // Path-like cells lose their middle to the ellipsis so the file name stays visible;
            // other cells lose their end.
            const UINT ellipsis = StartsLikeAPath(cells[c]) ? DT_PATH_ELLIPSIS : DT_END_ELLIPSIS;
            Gui().DrawTextW(dc, W(cells[c]), -1, &place, DT_SINGLELINE | ellipsis | AlignmentOf(columns[c].format));
            left += width;
        }
    }
    if (selected) {
        HBRUSH frame = Gui().CreateSolidBrush(lowColour_ ? 0x808080 : 0xB0B0B0);
        Gui().FrameRect(dc, &rect, frame);
        Gui().DeleteObject(frame);
    } else if (!heading || !row.title) {
        const bool last = index + 1 == presentation_.rows.size();
        if (last || !presentation_.rows[index + 1].title)
            Fill(dc, {rect.left, rect.bottom - 1, rect.right, rect.bottom}, lowColour_ ? 0xFFFFFF : 0xE0E0E0);
    }
}

// Runs on the tab control, the parent of the list and of the edit, so it receives the list's draw
// requests and the edit's colour request. An exception is reported and the message answered with 0
// instead of unwinding through the window procedure.
LRESULT CALLBACK DetailsView::TabsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR self) {
    auto* view = reinterpret_cast<DetailsView*>(self);
    try {
        switch (message) {
            case WM_DRAWITEM: {
                const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
                // Only the current list's rows are drawn here; other draw requests take the
                // default path.
                if (item->CtlType == ODT_LISTVIEW && item->hwndItem == view->control_) {
                    view->DrawRow(*item);
                    return TRUE;
                }
                break;
            }
            case WM_CTLCOLORSTATIC:
                // The read-only text stands on white.
                if (reinterpret_cast<HWND>(lParam) == view->control_)
                    return reinterpret_cast<LRESULT>(Gui().GetStockObject(WHITE_BRUSH));
                break;
            case WM_KEYDOWN:
                // The high bit of the key state means Ctrl is held down now.
                if (wParam == 'C' && (Gui().GetKeyState(VK_CONTROL) & 0x8000) && view->copy_) view->copy_();
                break;
            default:
                break;
        }
    } catch (...) {
        ReportCaughtException();
        return 0;
    }
    return Controls().DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK DetailsView::ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR self) {
    auto* view = reinterpret_cast<DetailsView*>(self);
    if (message == WM_KEYDOWN && wParam == 'C' && (Gui().GetKeyState(VK_CONTROL) & 0x8000)) {
        if (view->copy_) view->copy_();
        return 0;  // the control's own copy would take the selection only
    }
    return Controls().DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace brevant::crashreport
