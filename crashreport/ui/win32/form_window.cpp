/*
 * Shows an NVForm as a modal top-level window until a main button, Escape or closing ends it. Run
 * disables the parent and calls Create, which makes the fonts, the window, the child controls
 * placed by LayOutForm and the main buttons; a local message loop then runs with HandleKey seeing
 * keys first. The window procedure passes commands, owner drawing, edit colours, painting and
 * image clicks back to the form through Fire. The form calls back through the FormView methods
 * while its view points here. Item handles are cleared when the window is detached or the object
 * destroyed, and Win32FormRunner exposes all this to callers.
 */
#include "crashreport/ui/win32/form_window.h"

#include <memory>

#include "base/win32/system_functions.h"
#include "base/win32/wide_text.h"
#include "crashreport/delivery/win32/screen_capture.h"
#include "crashreport/ui/form_layout.h"
#include "crashreport/ui/win32/form_painting.h"
#include "crashreport/ui/win32/window_kit.h"

namespace brevant::crashreport {

namespace {

// A control's id is this base plus its item index, so item 3 gets 103; ids stay clear of IDOK (1),
// which OnCommand treats separately.
constexpr int kFirstItemId = 100;
// No sizing border or maximise box; PlaceOnScreen passes the same styles to AdjustWindowRectEx, so
// the two must stay in step.
constexpr DWORD kFormStyle = WS_CAPTION | WS_SYSMENU;
constexpr DWORD kFormExStyle = WS_EX_DLGMODALFRAME;

// A memory device context with a font selected, to measure in.
class MeasuringContext {
public:
    // measure_ is initialised from dc_ through its default member initialiser, so it works only
    // because dc_ is declared before measure_ and is already set when measure_ is built.
    explicit MeasuringContext(HFONT font) : dc_(Gui().CreateCompatibleDC(nullptr)) {
        old_ = Gui().SelectObject(dc_, font);
    }
    // Puts the original font back before deleting the dc; the measured font stays owned by whoever
    // passed it in.
    ~MeasuringContext() {
        Gui().SelectObject(dc_, old_);
        Gui().DeleteDC(dc_);
    }
    MeasuringContext(const MeasuringContext&) = delete;
    MeasuringContext& operator=(const MeasuringContext&) = delete;
    const TextMeasure& Measure() const { return measure_; }

private:
    HDC dc_;
    HGDIOBJ old_ = nullptr;
    DcTextMeasure measure_{dc_};
};

// The check mark's font, or null where the system has no Marlett (the mark is drawn then).
HFONT MarlettFont() {
    // Creating a font can succeed with a substitute face, so the face actually selected is read
    // back and compared case-insensitively. On a mismatch the font is deleted and null returned,
    // and painting then draws the tick itself.
    HFONT font = CreateFontOf(L"Marlett", 13);
    if (!font) return nullptr;
    HDC dc = Gui().CreateCompatibleDC(nullptr);
    HGDIOBJ old = Gui().SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    Gui().GetTextFaceW(dc, LF_FACESIZE, face);
    Gui().SelectObject(dc, old);
    Gui().DeleteDC(dc);
    if (lstrcmpiW(face, L"Marlett") == 0) return font;
    Gui().DeleteObject(font);
    return nullptr;
}

// The main buttons are the form's first items.
constexpr int kLastMainButton = kCancelButton;

// Main buttons are the items with the lowest indices, so any index up to kCancelButton counts as
// one.
bool IsMainButton(const NVItem& item) {
    return item.Index() <= kLastMainButton;
}

// Lives on Win32FormRunner::Run's stack for one showing of the form. ObjectWindowProcedure reaches
// it through Attach, Handle and Detach, and the form reaches it through view while that points
// here.
class FormWindow final : public FormView {
public:
    FormWindow(NVForm& form, HWND parent) : form_(form), parent_(parent) {}
    ~FormWindow();
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    TNVModalResult Run();

    std::u16string WindowText(const NVItem& item) override;
    void ShowText(const NVItem& item, const std::u16string& text) override;
    void EnableWindow(const NVItem& item, bool enabled) override;
    void Focus(const NVItem& item) override;
    void Repaint(const NVItem& item) override;

private:
    friend LRESULT CALLBACK ObjectWindowProcedure<FormWindow>(HWND, UINT, WPARAM, LPARAM);
    static constexpr const wchar_t* kWindowProperty = L"qrxNVForm";
    void Attach(HWND window) { window_ = window; }
    void Detach(HWND window);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    bool Create();
    void LoadPictures();
    FormLayout LayOut();
    HWND CreateChild(const wchar_t* className, const std::u16string& text, DWORD style, const PixelRect& r,
                     const NVItem& item);
    void CreateItemWindow(NVItem& item, const PlacedItem& placed);
    void ShowPicture(NVItem& image, PixelSize size);
    void PlaceOnScreen();
    // The message loop's keys: true when the message was taken care of.
    bool HandleKey(MSG& message);

    NVItem* ItemOfWindow(HWND window);
    NVItem* ClickableImageAt(POINT point);
    void MoveFocus(NVItem* from, bool backward);
    void OnCommand(WPARAM wParam, LPARAM lParam);
    void Click(NVItem& item);
    void OnDrawItem(const DRAWITEMSTRUCT& draw);
    LRESULT EditColours(HDC dc, HWND edit);
    void Paint();

    NVForm& form_;
    HWND parent_;
    HWND window_ = nullptr;
    // Set only when Run disabled a parent that was enabled, so only such a parent is enabled
    // again.
    bool parentDisabled_ = false;
    FormFontSet fonts_;
    PixelSize client_;
    // Top of the continue button, which sets where the panel ends.
    int buttonsTop_ = 0;
    // The control that had focus when the window was last deactivated, given focus again on
    // reactivation.
    HWND lastFocus_ = nullptr;
    // The clickable image under the mouse at button-down, kept until button-up.
    NVItem* captured_ = nullptr;
};

// Clears the form's view and every item's handle before destroying the window, so the form keeps
// no pointer to this object or to its controls. The fonts are deleted last, after the controls
// that used them are gone.
FormWindow::~FormWindow() {
    form_.view = nullptr;
    for (const auto& item : form_.Items()) item->SetHandle(nullptr);
    if (window_ && Gui().IsWindow(window_)) Gui().DestroyWindow(window_);
    for (HFONT font : {fonts_.item, fonts_.button, fonts_.heading, fonts_.marlett})
        if (font) Gui().DeleteObject(font);
}

// Disabling the parent makes the form modal. A failed Create ends with cancel, and a form whose
// show event sets Skip is never shown and ends with skip. The window is destroyed here whichever
// way the loop ended, and the parent is enabled again before it is activated.
TNVModalResult FormWindow::Run() {
    if (parent_ && Gui().IsWindowEnabled(parent_)) {
        Gui().EnableWindow(parent_, FALSE);
        parentDisabled_ = true;
    }
    if (Create()) {
        form_.Fire(TNVAction::nvaFormShow, nullptr);
        if (form_.Skip()) {
            form_.SetModalResult(TNVModalResult::nvmSkip);
        } else {
            Gui().ShowWindow(window_, Gui().IsIconic(window_) ? SW_RESTORE : SW_SHOWNORMAL);
            Gui().BringWindowToTop(window_);
            Gui().SetForegroundWindow(window_);
            // The period is the form's Timer in milliseconds; zero or less sets no timer. Each
            // tick fires an item event with no item.
            if (form_.Timer() > 0) Gui().SetTimer(window_, kFormTimer, static_cast<UINT>(form_.Timer()), nullptr);
            RunModalLoop(window_, [this](MSG& message) { return HandleKey(message); });
        }
    } else {
        form_.SetModalResult(TNVModalResult::nvmCancel);
    }
    if (window_ && Gui().IsWindow(window_)) Gui().DestroyWindow(window_);
    if (parentDisabled_) {
        Gui().EnableWindow(parent_, TRUE);
        Gui().SetActiveWindow(parent_);
    }
    return form_.ModalResult();
}

bool FormWindow::Create() {
    // Fonts come first because LayOut measures with them.
    fonts_.item = CreateBoxFont(11);
    fonts_.button = CreateFontOf(L"Arial", 15);
    fonts_.heading = CreateFontOf(L"Arial", 15, FW_BOLD);
    fonts_.marlett = MarlettFont();
    RegisterReporterWindowClass(kFormWindowClass, ObjectWindowProcedure<FormWindow>);
    // This object travels as the creation parameter for ObjectWindowProcedure; the 100x100 size is
    // temporary until PlaceOnScreen.
    window_ = Gui().CreateWindowExW(kFormExStyle, kFormWindowClass, Wide(form_.Title()), kFormStyle, 0, 0, 100, 100,
                                    parent_, nullptr, GetModuleHandleW(nullptr), this);
    if (!window_) return false;
    RemoveSizingCommands(window_);

    LoadPictures();
    const FormLayout layout = LayOut();
    client_ = layout.client;
    buttonsTop_ = layout.mainButtons[kContinueButton].top;
    // layout.items holds the non-main items in index order, as LayOut pushed them, so entry i
    // belongs to item kCancelButton + 1 + i.
    for (std::size_t i = 0; i < layout.items.size(); ++i) {
        CreateItemWindow(form_.ItemAt(static_cast<int>(i) + kCancelButton + 1), layout.items[i]);
    }
    for (int b = kContinueButton; b <= kLastMainButton; ++b) {
        NVItem& button = form_.ItemAt(b);
        const FormItemDescription& d = button.Description();
        // Invisible buttons are still created, only not shown; buttons with noOwnerDraw are drawn
        // by the system and get their default-button style set in OnCommand.
        DWORD style = WS_TABSTOP | BS_NOTIFY | (d.invisible ? 0 : WS_VISIBLE) | (d.noOwnerDraw ? 0 : BS_OWNERDRAW);
        button.rect = layout.mainButtons[b];
        button.SetHandle(CreateChild(L"Button", button.Caption(), style, button.rect, button));
    }

    // view is set only after every handle exists, so CheckContinue and the focus calls can reach
    // the controls.
    form_.view = this;
    form_.CheckContinue();
    if (NVItem* first = form_.FirstFocus()) {
        // Remembered as lastFocus_ too, so the first activation focuses it again.
        lastFocus_ = static_cast<HWND>(first->Handle());
        first->SetFocus();
    }
    PlaceOnScreen();
    return true;
}

// Loads only images that have no bitmap yet and have a file name, and does so before LayOut reads
// bitmap sizes.
void FormWindow::LoadPictures() {
    for (const auto& item : form_.Items()) {
        if (item->Kind() != FormItemKind::Image || item->Bitmap() || item->File().empty()) continue;
        RefPtr<INVBitmap> loaded = LoadBmpFile(item->File());
        item->SetBitmap(loaded.get());
    }
}

FormLayout FormWindow::LayOut() {
    // Each font is measured in its own temporary memory dc, all released when LayOut returns.
    const MeasuringContext item(fonts_.item), button(fonts_.button), heading(fonts_.heading);
    const FormFonts fonts{button.Measure(), item.Measure(), heading.Measure()};
    const FormMetrics metrics{{Gui().GetSystemMetrics(SM_CXMENUCHECK), Gui().GetSystemMetrics(SM_CYMENUCHECK)},
                              Gui().GetSystemMetrics(SM_CYSCREEN)};
    FormDescription description;
    std::vector<ItemToPlace> items;
    // Main buttons go into description.mainButtons at their own index. Every other item is pushed
    // in index order with its bitmap's size, or zero size without one.
    for (int i = 0; i < form_.ItemCount(); ++i) {
        const NVItem& it = form_.ItemAt(i);
        if (IsMainButton(it)) {
            description.mainButtons[i] = it.Description();
            continue;
        }
        INVBitmap* bitmap = it.Bitmap();
        items.push_back({&it.Description(), bitmap ? PixelSize{bitmap->GetWidth(), bitmap->GetHeight()} : PixelSize{}});
    }
    description.minWidth = form_.MinWidth();
    description.message = form_.Message();
    return LayOutForm(description, items, form_.Steps(), fonts, metrics);
}

HWND FormWindow::CreateChild(const wchar_t* className, const std::u16string& text, DWORD style, const PixelRect& r,
                             const NVItem& item) {
    // Every child gets the item font, even the owner-drawn ones. Items marked disabled start
    // disabled, and a failed creation returns null, leaving the item without a handle.
    HWND child = Gui().CreateWindowExW(0, className, Wide(text), WS_CHILD | style, r.left, r.top, r.width, r.height,
                                       window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstItemId + item.Index())),
                                       GetModuleHandleW(nullptr), nullptr);
    if (!child) return nullptr;
    Gui().SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.item), FALSE);
    if (!item.WindowEnabled()) Gui().EnableWindow(child, FALSE);
    return child;
}

// Labels show the layout's wrapped lines joined together. Edits of more than one line become
// multi-line with a vertical scroll bar and keep Enter. Images get no control, which is why
// laidOut is still set when child stays null. Children are created hidden and shown with
// SW_SHOWNA, so showing them activates nothing.
void FormWindow::CreateItemWindow(NVItem& item, const PlacedItem& placed) {
    item.rect = placed.rect;
    const FormItemDescription& d = item.Description();
    const DWORD tabStop = item.TabStop() ? WS_TABSTOP : 0;
    HWND child = nullptr;
    switch (item.Kind()) {
        case FormItemKind::Label:
            child = CreateChild(L"Static", placed.labelLines.Joined(), SS_LEFTNOWORDWRAP | SS_NOPREFIX, placed.window,
                                item);
            break;
        case FormItemKind::Edit: {
            const DWORD lines = d.lines > 1 ? ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL : ES_AUTOHSCROLL;
            child = CreateChild(L"Edit", d.text, tabStop | lines, placed.window, item);
            break;
        }
        case FormItemKind::CheckBox:
            child = CreateChild(L"Button", d.caption, tabStop | BS_OWNERDRAW | BS_NOTIFY, placed.window, item);
            break;
        case FormItemKind::Button:
            child = CreateChild(L"Button", item.Caption(), tabStop | BS_NOTIFY, placed.window, item);
            break;
        case FormItemKind::Image:
            ShowPicture(item, placed.pictureSize);
            break;
    }
    item.laidOut = true;
    if (!child) return;
    item.SetHandle(child);
    Gui().ShowWindow(child, SW_SHOWNA);
}

// A picture of another size than its place is zoomed to it.
void FormWindow::ShowPicture(NVItem& image, PixelSize size) {
    INVBitmap* bitmap = image.Bitmap();
    // Nothing changes without a bitmap or when it already has the placed size; a failed zoom keeps
    // the original bitmap.
    if (!bitmap || (bitmap->GetWidth() == size.width && bitmap->GetHeight() == size.height)) return;
    RefPtr<INVBitmap> zoomed = RefPtr<INVBitmap>::Adopt(bitmap->Zoom(size.width, size.height));
    if (zoomed) image.SetBitmap(zoomed.get());
}

void FormWindow::PlaceOnScreen() {
    RECT frame{0, 0, client_.width, client_.height};
    // Turns the client size into the full window size for the same styles, then centres it on the
    // screen: a 400x300 window on 1920x1080 goes to (760, 390).
    Gui().AdjustWindowRectEx(&frame, kFormStyle, FALSE, kFormExStyle);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    const int x = (Gui().GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (Gui().GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    Gui().SetWindowPos(window_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Escape does nothing while the cancel button is disabled. Otherwise the result becomes cancel,
// the message is rewritten into WM_CLOSE for the form window, and returning false lets the loop
// deliver it.
bool FormWindow::HandleKey(MSG& message) {
    if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
        if (!form_.ItemAt(kCancelButton).WindowEnabled()) return true;
        form_.SetModalResult(TNVModalResult::nvmCancel);
        message.hwnd = window_;
        message.message = WM_CLOSE;
        message.wParam = message.lParam = 0;
        return false;
    }
    // Tab is consumed in both its key-down and character forms, so controls never see it. Focus
    // moves only on key-down, backward while Shift is held.
    const bool tab = (message.message == WM_KEYDOWN && message.wParam == VK_TAB) ||
                     (message.message == WM_CHAR && message.wParam == 9);
    if (tab) {
        if (message.message == WM_KEYDOWN) MoveFocus(ItemOfWindow(message.hwnd), Gui().GetKeyState(VK_SHIFT) < 0);
        return true;
    }
    // Enter on a button, a multi-line edit or an unknown window goes on normally; on any other
    // item it moves focus forward.
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
        NVItem* item = ItemOfWindow(message.hwnd);
        if (!item || item->Kind() == FormItemKind::Button) return false;
        if (item->Kind() == FormItemKind::Edit && item->Lines() > 1) return false;
        MoveFocus(item, false);
        return true;
    }
    return false;
}

// A linear search by handle; null or unknown windows give null.
NVItem* FormWindow::ItemOfWindow(HWND window) {
    if (!window) return nullptr;
    for (const auto& item : form_.Items()) {
        if (item->Handle() == window) return item.get();
    }
    return nullptr;
}

// Hit test in client coordinates against each clickable image's rect, right and bottom edges
// excluded; the first match in item order wins.
NVItem* FormWindow::ClickableImageAt(POINT point) {
    for (const auto& item : form_.Items()) {
        if (item->Kind() != FormItemKind::Image || !item->Description().clickable) continue;
        const PixelRect& r = item->rect;
        if (point.x >= r.left && point.x < r.Right() && point.y >= r.top && point.y < r.Bottom()) return item.get();
    }
    return nullptr;
}

void FormWindow::MoveFocus(NVItem* from, bool backward) {
    // With no known starting item focus goes to the form's first target; a null next leaves focus
    // where it is.
    NVItem* next = from ? form_.NextFocus(*from, backward) : form_.FirstFocus();
    if (next) next->SetFocus();
}

std::u16string FormWindow::WindowText(const NVItem& item) {
    HWND window = static_cast<HWND>(item.Handle());
    // Sizes the buffer as the reported length plus the terminator, then trims to what
    // GetWindowTextW copied, so zero or failure gives an empty string.
    const int length = static_cast<int>(Gui().SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = Gui().GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return FromWide(text);
}

void FormWindow::ShowText(const NVItem& item, const std::u16string& text) {
    Gui().SetWindowTextW(static_cast<HWND>(item.Handle()), Wide(text));
}

void FormWindow::EnableWindow(const NVItem& item, bool enabled) {
    Gui().EnableWindow(static_cast<HWND>(item.Handle()), enabled ? TRUE : FALSE);
}

void FormWindow::Focus(const NVItem& item) {
    HWND window = static_cast<HWND>(item.Handle());
    Gui().SetFocus(window);
    // Selecting all the text makes typing into a newly focused edit replace it.
    if (item.Kind() == FormItemKind::Edit) Gui().SendMessageW(window, EM_SETSEL, 0, -1);
}

void FormWindow::Repaint(const NVItem& item) {
    // Images have no control, so their rect on the form is invalidated and erased; other items
    // invalidate their own control, if they have one.
    if (item.Kind() == FormItemKind::Image) {
        const RECT r{item.rect.left, item.rect.top, item.rect.Right(), item.rect.Bottom()};
        Gui().InvalidateRect(window_, &r, TRUE);
    } else if (item.Handle()) {
        Gui().InvalidateRect(static_cast<HWND>(item.Handle()), nullptr, TRUE);
    }
}

void FormWindow::Click(NVItem& item) {
    // A check box toggles before the event fires, so the handler sees the new state.
    if (item.Kind() == FormItemKind::CheckBox) item.SetChecked(!item.Checked());
    form_.Fire(TNVAction::nvaItemEvent, &item);
    if (!IsMainButton(item) || !window_) return;
    // Only main buttons get here. The timer stops, the index picks ok, skip or cancel from the
    // table, the form concludes and is told it is closing, and the window is destroyed.
    Gui().KillTimer(window_, kFormTimer);
    static constexpr TNVModalResult kResults[] = {TNVModalResult::nvmOk, TNVModalResult::nvmSkip,
                                                  TNVModalResult::nvmCancel};
    form_.Conclude(kResults[item.Index()]);
    form_.Fire(TNVAction::nvaFormClose, nullptr);
    Gui().DestroyWindow(window_);
}

void FormWindow::OnCommand(WPARAM wParam, LPARAM lParam) {
    const WORD code = HIWORD(wParam), id = LOWORD(wParam);
    // The item is found by the sending control's handle, not by its id.
    NVItem* item = ItemOfWindow(reinterpret_cast<HWND>(lParam));
    if (id == IDOK && !item) {
        // Enter on a main button, as the dialog manager passes it on.
        NVItem* focused = ItemOfWindow(Gui().GetFocus());
        if (focused && IsMainButton(*focused)) Click(*focused);
        return;
    }
    if (!item) return;
    switch (code) {
        // A text change fires an item event and then rechecks whether the form may continue.
        case EN_CHANGE:
            form_.Fire(TNVAction::nvaItemEvent, item);
            form_.CheckContinue();
            break;
        case EN_SETFOCUS:
        case EN_KILLFOCUS: {
            // The band is one pixel larger on every side, so the surround drawn by PaintItemOnForm
            // is repainted with the new focus state.
            const RECT band{item->rect.left - 1, item->rect.top - 1, item->rect.Right() + 1, item->rect.Bottom() + 1};
            Gui().InvalidateRect(window_, &band, TRUE);
            break;
        }
        case BN_SETFOCUS:
            // When a system-drawn main button gets focus, it becomes the default push button and
            // every other system-drawn main button loses that style.
            if (IsMainButton(*item) && item->Description().noOwnerDraw) {
                for (int b = kContinueButton; b <= kLastMainButton; ++b) {
                    const NVItem& button = form_.ItemAt(b);
                    if (!button.Description().noOwnerDraw) continue;
                    Gui().SendMessageW(static_cast<HWND>(button.Handle()), BM_SETSTYLE,
                                       &button == item ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
                }
            }
            break;
        case BN_CLICKED:
            Click(*item);
            break;
        default:
            break;
    }
}

void FormWindow::OnDrawItem(const DRAWITEMSTRUCT& draw) {
    const NVItem* item = ItemOfWindow(draw.hwndItem);
    if (!item) return;
    if (IsMainButton(*item)) {
        DrawMainButton(draw, *item, fonts_);
    } else if (item->Kind() == FormItemKind::CheckBox) {
        DrawCheckBox(draw, *item, fonts_);
    }
}

LRESULT FormWindow::EditColours(HDC dc, HWND edit) {
    const NVItem* item = ItemOfWindow(edit);
    COLORREF text = 0;
    // Coloured edits show their text in green when valid and in red when not; all others use
    // black, every one on the window colour.
    if (item && item->Colored()) text = item->Valid() ? RGB(0, 128, 0) : RGB(128, 0, 0);
    Gui().SetTextColor(dc, text);
    Gui().SetBkColor(dc, Gui().GetSysColor(COLOR_WINDOW));
    return reinterpret_cast<LRESULT>(Gui().GetSysColorBrush(COLOR_WINDOW));
}

void FormWindow::Paint() {
    PAINTSTRUCT paint;
    HDC dc = Gui().BeginPaint(window_, &paint);
    HWND focus = Gui().GetFocus();
    for (const auto& item : form_.Items()) {
        // Focus is compared by handle, so only the focused edit gets the sunken surround; items
        // not yet laid out are skipped.
        if (item->laidOut) PaintItemOnForm(dc, *item, item->Handle() && item->Handle() == focus);
    }
    Gui().EndPaint(window_, &paint);
}

LRESULT FormWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            PaintFormBackground(reinterpret_cast<HDC>(wParam), form_, client_, buttonsTop_, fonts_);
            // Returning 1 reports the background as erased, so default erasing does not paint over
            // it.
            return 1;
        case WM_PAINT:
            Paint();
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                lastFocus_ = Gui().GetFocus();
            } else if (lastFocus_ && Gui().IsWindow(lastFocus_)) {
                Gui().SetFocus(lastFocus_);
            }
            return 0;
        case WM_COMMAND:
            // Default handling runs before OnCommand.
            Gui().DefWindowProcW(window_, message, wParam, lParam);
            OnCommand(wParam, lParam);
            return 0;
        case WM_TIMER:
            if (wParam == kFormTimer) form_.Fire(TNVAction::nvaItemEvent, nullptr);
            return 0;
        case WM_CTLCOLOREDIT:
            return EditColours(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        case WM_DRAWITEM:
            OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_SETCURSOR: {
            POINT point;
            // The hand cursor shows only over a clickable image on the form itself, not over a
            // child, and only while the window is enabled; otherwise default handling sets the
            // cursor.
            if (reinterpret_cast<HWND>(wParam) == window_ && Gui().IsWindowEnabled(window_) &&
                Gui().GetCursorPos(&point) && Gui().ScreenToClient(window_, &point) && ClickableImageAt(point)) {
                Gui().SetCursor(Gui().LoadCursorW(nullptr, MAKEINTRESOURCEW(32649) /* IDC_HAND */));
                return TRUE;
            }
            break;
        }
        case WM_LBUTTONDOWN:
            // Coordinates pass through short, so positions left of or above the client area stay
            // negative.
            captured_ = ClickableImageAt({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
            if (captured_) Gui().SetCapture(window_);
            return 0;
        case WM_LBUTTONUP:
            if (NVItem* pressed = captured_) {
                captured_ = nullptr;
                Gui().ReleaseCapture();
                // Fires only when the button is released over the same image it was pressed on, so
                // dragging off cancels the click.
                if (ClickableImageAt({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}) == pressed)
                    form_.Fire(TNVAction::nvaItemEvent, pressed);
            }
            return 0;
        case WM_CLOSE:
            Gui().KillTimer(window_, kFormTimer);
            form_.SetModalResult(TNVModalResult::nvmCancel);
            form_.Fire(TNVAction::nvaFormClose, nullptr);
            // Falls through to DefWindowProcW, which destroys the window.
            break;
        default:
            break;
    }
    return Gui().DefWindowProcW(window_, message, wParam, lParam);
}

void FormWindow::Detach(HWND) {
    // Runs when the window goes away: clears the handle, the form's view and every item handle, so
    // later calls do not touch destroyed windows.
    window_ = nullptr;
    form_.view = nullptr;
    for (const auto& item : form_.Items()) item->SetHandle(nullptr);
}

}  // namespace

TNVModalResult Win32FormRunner::Run(NVForm& form, void* parentWindow) {
    // The window object lives only for this call, one showing of the form.
    FormWindow window(form, static_cast<HWND>(parentWindow));
    return window.Run();
}

bool Win32FormRunner::IsWindowEnabled(void* window) {
    return Gui().IsWindowEnabled(static_cast<HWND>(window)) != FALSE;
}

void Win32FormRunner::EnableWindow(void* window, bool enabled) {
    Gui().EnableWindow(static_cast<HWND>(window), enabled ? TRUE : FALSE);
    // Enabling also activates the window.
    if (enabled) Gui().SetActiveWindow(static_cast<HWND>(window));
}

}  // namespace brevant::crashreport
