/*
 * Builds the progress window behind IProgressAlert and the please-wait box. TIProgressAlert keeps
 * its areas in ProgressAreas and mirrors them into a static label and a progress bar, but only
 * once Show has made the window; before that, the setters only change the stored state. Show
 * disables the parent, measures and lays out the window, and either places it at the computed
 * position and activates it, or puts it in a free screen corner slot without activating it. Close
 * undoes all of this. The window procedure refuses to close unless Close marked the window first,
 * and it paints the icon button.
 */
#include "crashreport/ui/win32/progress_alert.h"

#include <commctrl.h>

#include <vector>

#include "base/win32/system_functions.h"
#include "base/win32/wide_text.h"
#include "crashreport/ui/progress_geometry.h"
#include "crashreport/ui/win32/window_kit.h"

namespace brevant::crashreport {

namespace {

constexpr wchar_t kClassName[] = L"prgrAlertWndClass";
constexpr int kIconSide = 32;
// Holds the object pointer so the static WindowProc can reach the icon pixels and the icon
// button's handle.
constexpr wchar_t kSelfProperty[] = L"qrxProgressAlert";
// Set only by a Close called from another thread; while it is absent, WindowProc ignores WM_CLOSE
// and SC_CLOSE.
constexpr wchar_t kClosingProperty[] = L"qrxProgressAlertClosing";

// The factories below create it with new and hold it in a RefPtr; its destructor is private.
class TIProgressAlert final : public ReferenceCountedObject<Offers<IProgressAlert, kProgressAlertId>> {
public:
    TIProgressAlert(const std::u16string& title, HMODULE bmpModule, const std::u16string& bmpName)
        : FTitle(title), FBmpModule(bmpModule), FBmpName(bmpName) {}

    std::u16string GetTitle() override { return FTitle; }
    void SetTitle(const std::u16string& value) override {
        FTitle = value;
        if (FMainWnd) Gui().SetWindowTextW(FMainWnd, Wide(FTitle));
    }
    std::int32_t GetPosition() override { return FAreas.Position(); }
    void SetPosition(std::int32_t value) override {
        FAreas.SetPosition(value);
        UpdateBar();
    }
    void AddArea(std::int64_t weight, const std::u16string& text) override {
        // The label is refreshed only when the list was empty before, so adding later areas leaves
        // the shown text unchanged.
        const bool first = FAreas.Empty();
        FAreas.AddArea(weight, text);
        if (first) UpdateLabel();
    }
    void ClearAreas() override { FAreas.Clear(); }
    void AreaDone() override { SetCurrentArea(FAreas.CurrentArea() + 1); }
    std::int32_t GetCurrentArea() override { return FAreas.CurrentArea(); }
    void SetCurrentArea(std::int32_t value) override {
        // When FAreas rejects the value, neither the label nor the bar is redrawn.
        if (!FAreas.SetCurrentArea(value)) return;
        UpdateLabel();
        UpdateBar();
    }
    void ProcessMessages() override {
        MSG message;
        // Drains every waiting message of the calling thread, not only this window's messages, so
        // other windows on the thread keep being served.
        while (Gui().PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            Gui().TranslateMessage(&message);
            Gui().DispatchMessageW(&message);
        }
    }
    void Show(HWND parentWindow, bool activate) override;
    void Close() override;
    HWND Window() override { return FMainWnd; }

private:
    ~TIProgressAlert() override {
        // Close runs first so that it releases the corner slot and re-enables the parent before
        // the font the label used is deleted.
        Close();
        if (FPosEvent) CloseHandle(FPosEvent);
        if (FFont) Gui().DeleteObject(FFont);
    }

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool OwnThread() const {
        // This is false when there is no window, so a call made before Show neither sends nor
        // pumps messages.
        return FMainWnd && Gui().GetWindowThreadProcessId(FMainWnd, nullptr) == GetCurrentThreadId();
    }
    void UpdateBar();
    void UpdateLabel() {
        if (FLabel) Gui().SetWindowTextW(FLabel, Wide(LabelLines()));
    }
    // The pixel width that every label text is wrapped to, both for measuring and for what is
    // shown.
    static constexpr int kLabelWrapWidth = 420;
    // Measures each text from the current area onwards, so the layout sees every text the label
    // may still have to show.
    std::vector<PixelSize> MeasureLabelTexts();
    // The current text broken into the lines the label shows: no wrapping of the control's own.
    std::u16string LabelLines() const;
    int ClaimCornerSlot();

    HWND FParentWindow = nullptr;
    std::u16string FTitle;
    HFONT FFont = nullptr;
    HWND FMainWnd = nullptr, FBmpWnd = nullptr, FLabel = nullptr, FBar = nullptr;
    ProgressAreas FAreas;
    HMODULE FBmpModule = nullptr;
    std::u16string FBmpName;
    std::vector<std::uint8_t> FIconPixels;
    HANDLE FPosEvent = nullptr;
    DWORD FThreadId = 0;
};

std::vector<PixelSize> TIProgressAlert::MeasureLabelTexts() {
    std::vector<PixelSize> sizes;
    for (const std::u16string& text : FAreas.TextsFromCurrent()) sizes.push_back(WrapInFont(FFont, text, kLabelWrapWidth).size);
    return sizes;
}

std::u16string TIProgressAlert::LabelLines() const {
    return WrapInFont(FFont, FAreas.CurrentText(), kLabelWrapWidth).Joined();
}

// The first corner slot no other progress window holds, kept until the window closes; -1 when
// all are taken.
int TIProgressAlert::ClaimCornerSlot() {
    for (int slot = 0; slot < kProgressCornerSlots; ++slot) {
        const std::wstring name = L"qrxProgressAlertPos" + std::to_wstring(slot);
        // A named event lives as long as any handle to it is open, in any process.
        // ERROR_ALREADY_EXISTS therefore means another progress window holds this slot. Keeping
        // the handle in FPosEvent holds the slot until Close.
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
        if (event && GetLastError() != ERROR_ALREADY_EXISTS) {
            FPosEvent = event;
            return slot;
        }
        // Our handle to a slot someone else holds is dropped at once, so that slot is not kept
        // occupied by this window.
        if (event) CloseHandle(event);
    }
    return -1;
}

void TIProgressAlert::Show(HWND parentWindow, bool activate) {
    // Show does nothing while a window already exists; after Close it builds a fresh window.
    if (FMainWnd) return;
    FParentWindow = parentWindow;
    // The parent is disabled before creation so it takes no input while the alert is up; every
    // failure path below must enable it again.
    if (FParentWindow) Gui().EnableWindow(FParentWindow, FALSE);
    if (FAreas.Empty()) AddArea(1000, u"Please wait...");
    Controls().InitCommonControls();
    RegisterReporterWindowClass(kClassName, WindowProc);
    // The font is made once and kept across repeated Show calls; the destructor deletes it.
    if (!FFont) FFont = CreateBoxFont(-11);
    // This comes back empty when there is no name, or when the resource is not a square of
    // kIconSide, and then the layout reserves no icon space.
    FIconPixels = LoadImagePixels(FBmpModule, FBmpName, kIconSide);

    ProgressLayoutInput layout;
    layout.labelTexts = MeasureLabelTexts();
    layout.withIcon = !FIconPixels.empty();
    layout.activate = activate;
    layout.system.dialogFrameWidth = Gui().GetSystemMetrics(SM_CXDLGFRAME);
    layout.system.dialogFrameHeight = Gui().GetSystemMetrics(SM_CYDLGFRAME);
    layout.system.smallCaptionHeight = Gui().GetSystemMetrics(SM_CYSMCAPTION);
    layout.system.scrollBarHeight = Gui().GetSystemMetrics(SM_CYVSCROLL);
    layout.system.screen = {Gui().GetSystemMetrics(SM_CXSCREEN), Gui().GetSystemMetrics(SM_CYSCREEN)};
    ProgressGeometry geometry = LayOutProgressWindow(layout);

    // The window is created at the origin with its final size; the position is set later, once it
    // is known which placement applies.
    FMainWnd = Gui().CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, Wide(FTitle),
                                     WS_POPUP | WS_CAPTION, 0, 0, geometry.window.width, geometry.window.height,
                                     parentWindow, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!FMainWnd) {
        if (FParentWindow) Gui().EnableWindow(FParentWindow, TRUE);
        return;
    }
    FThreadId = GetCurrentThreadId();
    // Messages that arrive before this line find no object, so WindowProc falls through to default
    // handling.
    Gui().SetPropW(FMainWnd, kSelfProperty, reinterpret_cast<HANDLE>(this));
    RemoveSizingCommands(FMainWnd);
    const auto child = [this](const wchar_t* className, const wchar_t* text, DWORD style, const PixelRect& r) {
        return Gui().CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.width,
                                     r.height, FMainWnd, nullptr, GetModuleHandleW(nullptr), nullptr);
    };
    // A disabled owner-draw button shows the icon without taking clicks or focus; WindowProc
    // paints it on WM_DRAWITEM.
    if (layout.withIcon) FBmpWnd = child(L"BUTTON", L"", WS_DISABLED | BS_OWNERDRAW, geometry.icon);
    // No word wrapping, because LabelLines has already broken the text at kLabelWrapWidth in the
    // same font.
    FLabel = child(L"STATIC", Wide(LabelLines()), SS_LEFTNOWORDWRAP | SS_NOPREFIX, geometry.label);
    Gui().SendMessageW(FLabel, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
    FBar = child(PROGRESS_CLASSW, L"", 0, geometry.bar);
    Gui().SendMessageW(FBar, PBM_SETRANGE32, 0, 1000);

    if (activate) {
        Gui().SetWindowPos(FMainWnd, HWND_TOPMOST, geometry.window.left, geometry.window.top, 0, 0, SWP_NOSIZE);
        Gui().ShowWindow(FMainWnd, SW_SHOW);
        Gui().BringWindowToTop(FMainWnd);
        Gui().SetForegroundWindow(FMainWnd);
    } else {
        RECT work;
        // The work area and the corner slot matter only for unactivated placement, so the layout
        // is run a second time with them. If the query fails, the layout goes without a work area.
        // If all slots are taken, the slot is -1.
        layout.haveWorkArea = Gui().SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) != FALSE;
        if (layout.haveWorkArea)
            layout.workArea = {static_cast<int>(work.left), static_cast<int>(work.top), static_cast<int>(work.right),
                               static_cast<int>(work.bottom)};
        layout.cornerSlot = ClaimCornerSlot();
        geometry = LayOutProgressWindow(layout);
        Gui().SetWindowPos(FMainWnd, HWND_TOPMOST, geometry.window.left, geometry.window.top, 0, 0,
                           SWP_NOSIZE | SWP_NOACTIVATE);
        Gui().ShowWindow(FMainWnd, SW_SHOWNOACTIVATE);
    }
    // The bar starts at the current position; because the window belongs to this thread, UpdateBar
    // also pumps messages so the window paints at once.
    UpdateBar();
}

void TIProgressAlert::UpdateBar() {
    if (!FBar) return;
    const auto position = static_cast<WPARAM>(FAreas.BarPosition());
    // On the window's own thread the position is set synchronously and messages are pumped. A
    // caller on another thread only posts, so it never waits for the window's thread.
    if (OwnThread()) {
        Gui().SendMessageW(FBar, PBM_SETPOS, position, 0);
        ProcessMessages();
    } else {
        Gui().PostMessageW(FBar, PBM_SETPOS, position, 0);
    }
}

void TIProgressAlert::Close() {
    if (!FMainWnd) return;
    HWND window = FMainWnd;
    // DestroyWindow works only on the owning thread. Another thread marks the window and sends
    // SC_CLOSE, which blocks until the owner handles it; DefWindowProc then turns it into the
    // WM_CLOSE that destroys the window.
    if (OwnThread()) {
        Gui().DestroyWindow(window);
    } else {
        Gui().SetPropW(window, kClosingProperty, reinterpret_cast<HANDLE>(1));  // closing was asked for
        Gui().SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    // The handles are cleared in both cases, so a later Show builds a new window.
    FMainWnd = FBmpWnd = FLabel = FBar = nullptr;
    if (FPosEvent) {
        CloseHandle(FPosEvent);
        FPosEvent = nullptr;
    }
    if (FParentWindow) {
        Gui().EnableWindow(FParentWindow, TRUE);
        Gui().SetActiveWindow(FParentWindow);
        FParentWindow = nullptr;
    }
}

LRESULT CALLBACK TIProgressAlert::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const GuiFunctions& gui = Gui();
    // self is null for messages that arrive before Show stores the property and after WM_NCDESTROY
    // removes it.
    auto* self = reinterpret_cast<TIProgressAlert*>(gui.GetPropW(window, kSelfProperty));
    const bool closingAsked = gui.GetPropW(window, kClosingProperty) != nullptr;
    switch (message) {
        case WM_CLOSE:
            // Neither the close box nor Alt+F4 ends the window; only Close does.
            if (!closingAsked) return 0;
            Gui().DestroyWindow(window);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of an SC_ code are used by the system, so they are masked off
            // before comparing.
            if ((wParam & 0xFFF0) == SC_CLOSE && !closingAsked) return 0;
            break;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            // Only the icon button is owner-drawn here; any other item goes to default handling.
            if (self && item && item->hwndItem == self->FBmpWnd) {
                Gui().FillRect(item->hDC, &item->rcItem, Gui().GetSysColorBrush(COLOR_BTNFACE));
                DrawImageOnFace(item->hDC, item->rcItem, self->FIconPixels, kIconSide);
                return TRUE;
            }
            break;
        }
        case WM_NCDESTROY:
            // The properties are removed on the last message the window receives, so the destroyed
            // window carries none of them.
            gui.RemovePropW(window, kSelfProperty);
            gui.RemovePropW(window, kClosingProperty);
            break;
        default:
            break;
    }
    return Gui().DefWindowProcW(window, message, wParam, lParam);
}

// A please-wait box with no icon and a single area holding the given text.
class PleaseWaitWindow final : public PleaseWaitBox {
public:
    PleaseWaitWindow(const std::u16string& title, const std::u16string& text)
        : alert_(new TIProgressAlert(title, nullptr, u"")) {
        alert_->AddArea(1000, text);
    }
    bool Show() override {
        // It is shown activated, and the thread's active window is disabled as the parent. A
        // failed creation is reported as false.
        alert_->Show(Gui().GetActiveWindow(), true);
        return alert_->Window() != nullptr;
    }
    void KeepResponding() override { alert_->ProcessMessages(); }
    void Close() override { alert_->Close(); }

private:
    RefPtr<TIProgressAlert> alert_;
};

}  // namespace

std::unique_ptr<PleaseWaitBox> CreatePleaseWaitWindow(const std::u16string& title, const std::u16string& text) {
    return std::make_unique<PleaseWaitWindow>(title, text);
}

RefPtr<IProgressAlert> CreateProgressAlert(const std::u16string& title, ModuleHandle bmpModule,
                                           const std::u16string& bmpName) {
    return RefPtr<IProgressAlert>(new TIProgressAlert(title, static_cast<HMODULE>(bmpModule), bmpName));
}

}  // namespace brevant::crashreport
