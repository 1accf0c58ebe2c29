/*
 * Shows the exception box: a topmost window with an optional icon, the message text, owner-drawn
 * or plain push buttons and, for some kinds, a details view of the bug report. TExceptionBox
 * builds everything in its constructor. It reads the content and settings, creates the fonts and
 * an off-screen 32-bit paint buffer, measures the layout in that buffer, then creates the child
 * windows and the details view, places the window and shows it. A report change, from any thread,
 * reaches BugReportChanged, which posts a message to every box showing that exception, so the box
 * refreshes its details on its own thread. Clicks, the countdown running out and closing become a
 * BoxOperation for the run's carryOut callback, while "show bug report" closes the box and
 * RunExceptionBox opens the full box again.
 */
#include "crashreport/ui/win32/exception_box.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/win32/system_functions.h"
#include "base/win32/wide_text.h"
#include "crashreport/api/image_resources.h"
#include "crashreport/core/crash_exception.h"
#include "crashreport/core/win32/freeze_watch.h"
#include "crashreport/delivery/win32/clipboard_text.h"
#include "crashreport/report/bug_report.h"
#include "crashreport/ui/box_button_painting.h"
#include "crashreport/ui/button_canvas.h"
#include "crashreport/ui/exception_box_layout.h"
#include "crashreport/ui/win32/details_view.h"
#include "crashreport/ui/win32/window_kit.h"

namespace brevant::crashreport {

namespace {

// Timer id for the countdown, started in ShowBox, killed in StopCountdown and matched in WM_TIMER.
constexpr UINT_PTR kCountdownTimer = 777;
constexpr int kUserData = -21;  // GWL_USERDATA: a button's image index
// Button b gets the control id kFirstButtonId + b; OnCountdownTick builds its posted click from
// this id.
constexpr int kFirstButtonId = 1000;
// Passed to LighterOrDarker for the unfocused button face; a disabled button gets half of it.
constexpr PackedColour kFaceStep = 0x101010;
// A click less than 200 ms after the last focus fade is not animated, so a click that also moved
// the focus fades only once.
constexpr DWORD kClickAnimationPause = 200;

PackedColour SystemColour(int index) {
    return static_cast<PackedColour>(Gui().GetSysColor(index));
}

// The boxes that show a report, by their exception: a change of the report reaches them as a
// message, so that all window work stays on the box's thread.
struct ShownReports {
    std::mutex lock;
    std::vector<std::pair<ICrashException*, HWND>> boxes;
};

ShownReports& Shown() {
    // Created on first use; every reader and writer takes its mutex, since report changes can
    // arrive from other threads.
    static ShownReports* shown = new ShownReports;  // never destroyed: reports end after statics
    return *shown;
}

void BugReportChanged(bool, const std::u16string&, ICrashException* exc) {
    ShownReports& shown = Shown();
    std::lock_guard guard(shown.lock);
    // Matched by exception pointer, so every box showing that exception gets its own message.
    // Posting does not wait, so the lock is held only for the loop.
    for (const auto& [shownException, box] : shown.boxes)
        if (shownException == exc) Gui().PostMessageW(box, kBoxReportChanged, 1357, 2468);
}

DetailsSnapshot ReportSnapshot(CrashException& exc) {
    BugReport* report = exc.Report();
    // An exception without a report gives an empty snapshot.
    return report ? SnapshotOf(report->GetBugReportHeader(), report->GetBugReportSections()) : DetailsSnapshot{};
}

// One box per run, built and driven on the thread that runs its modal loop. The destructor undoes
// the callback registration, the windows and the GDI objects in that order.
class TExceptionBox {
public:
    TExceptionBox(const ExceptionBoxRun& run, BoxKind kind, bool makeSound);
    ~TExceptionBox();
    TExceptionBox(const TExceptionBox&) = delete;
    TExceptionBox& operator=(const TExceptionBox&) = delete;

    HWND Window() const { return FMainWnd; }
    bool Reshow() const { return FReshow; }
    // The message loop's keys: true when the message was taken care of.
    bool HandleKey(const MSG& message);
    // The details view's control, whose messages skip the dialog navigation.
    HWND DetailsControl() const { return FDetails ? FDetails->Control() : nullptr; }

private:
    friend LRESULT CALLBACK ObjectWindowProcedure<TExceptionBox>(HWND, UINT, WPARAM, LPARAM);
    static constexpr const wchar_t* kWindowProperty = L"qrxExceptionBox";
    void Attach(HWND window);
    void Detach(HWND window);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) { return DialogWndMethod(message, wParam, lParam); }
    LRESULT DialogWndMethod(UINT message, WPARAM wParam, LPARAM lParam);

    void CreatePaintBuffer(int width);
    void CreateWindows(const BoxLayout& layout, DWORD style, DWORD exStyle);
    void CreateDetails(BoxLayout& layout);
    void CopyToClipboard();
    void PlaceOnScreen(const BoxLayout& layout, DWORD style, DWORD exStyle);
    void ShowBox(bool makeSound);

    std::optional<BoxButton> ButtonOf(HWND window) const;
    void OnDrawItem(const DRAWITEMSTRUCT& item);
    void DrawButton(PackedColour text, PackedColour background, bool focused, bool pushed, const RECT& rect,
                    int markerX, HDC target, HWND button, PackedColour step);
    void FlashButton(PackedColour fromText, PackedColour fromBackground, PackedColour fromStep, PackedColour toText,
                     PackedColour toBackground, PackedColour toStep, HDC target, HWND button);
    void AnimateClick(HWND button, BoxButton which);
    void OnCountdownTick();
    void StopCountdown();
    void OnCommand(WPARAM wParam, LPARAM lParam);
    void OnClose();
    void Carry(BoxOperation operation);
    void DoDetails();
    void CloseMainWnd();
    void OnSizeChange(const WINDOWPOS& position);

    // Kept by reference, so the run must outlive the box, as it does in RunOneBox.
    const ExceptionBoxRun& FRun;
    CrashException& FExc;
    BoxContent FContent;
    bool FDefaultMsgBox = false;
    bool FClassicLook = false;
    bool FDeepColour = true;
    // FFont1 is the font of all children and of measuring, and FFont2 the details view's
    // monospaced font.
    HFONT FFont1 = nullptr, FFont2 = nullptr, FFont3 = nullptr;
    // Memory DC that holds the paint buffer; every button is drawn here and copied to the screen
    // in one BitBlt.
    HDC FTmpDC = nullptr;
    HBITMAP FTmpBmp = nullptr;
    // The DC's original bitmap and font, selected back before the DC is deleted.
    HGDIOBJ FOldBmp = nullptr, FOldFont = nullptr;
    int FTmpWidth = 0;
    // Pixels of the paint buffer, FTmpWidth by FBtnHeight at 32 bits, written directly by the
    // fill, marker and image helpers.
    void* FTmpBits = nullptr;
    int FBtnHeight = 0;
    HWND FMainWnd = nullptr, FIcoWnd = nullptr, FText = nullptr;
    std::unique_ptr<DetailsView> FDetails;
    bool FCallbackRegistered = false;
    // Indexed by button; null for a button the layout left out.
    PerBoxButton<HWND> FButtons{};
    HWND FTimerBtn = nullptr;
    HWND FLastFocus = nullptr;
    // Tick count at the countdown's start; 0 means no countdown is running.
    DWORD FTime = 0;
    DWORD FLastFocusTime = 0;
    // Last marker x, -1 before the first tick.
    int FOldX = -1;
    int FMinWidth = 0, FMinHeight = 0;
    SIZE FLastSize{};
    // False until PlaceOnScreen has sized the window, so earlier size changes and minimum-size
    // requests are ignored.
    bool FSizingDone = false;
    bool FReshow = false;
    bool FShuttingDown = false;
    // Pixels of each image in kBoxImageNames; empty when the image could not be loaded.
    std::array<std::vector<std::uint8_t>, kBoxImageNames.size()> FImages;
};

TExceptionBox::TExceptionBox(const ExceptionBoxRun& run, BoxKind kind, bool makeSound)
    : FRun(run), FExc(*run.exc), FDefaultMsgBox(kind != BoxKind::full) {
    FContent = PrepareBoxContent(kind, ReadBoxSettings(FExc, run.automatic, run.programName));
    // OnClose reads this button back when it decides what a close means.
    FExc.SetFocusedButton(FContent.focusedButton);
    FClassicLook = FExc.GetNoOwnerDrawButtons();
    // The icon image is loaded at icon size, every other image at button size.
    for (std::size_t i = 0; i < FImages.size(); ++i)
        FImages[i] = LoadImagePixels(static_cast<HMODULE>(FExc.Module()), ImageResourceName(kBoxImageNames[i]),
                                     static_cast<int>(i) == kBoxIconImage ? kIconImageSide : kButtonImageSide);

    FFont1 = CreateBoxFont(11);
    FFont2 = CreateFontOf(L"Courier New", 11);
    FFont3 = CreateFontOf(L"Small Fonts", 8);
    FTmpDC = Gui().CreateCompatibleDC(nullptr);
    FOldFont = Gui().SelectObject(FTmpDC, FFont1);
    Gui().SetBkMode(FTmpDC, TRANSPARENT);
    HDC screen = Gui().GetDC(nullptr);
    // More than 14 bits per pixel counts as deep colour: 16 bits gives true, 8 bits false.
    FDeepColour = Gui().GetDeviceCaps(screen, BITSPIXEL) * Gui().GetDeviceCaps(screen, PLANES) > 14;
    Gui().ReleaseDC(nullptr, screen);
    // Already now a colour buffer, so that the layout below measures in one; see
    // CreatePaintBuffer.
    CreatePaintBuffer(1);

    BoxLayoutInput input;
    input.simpleBox = FContent.simpleBox;
    input.withDetails = FContent.withDetails;
    input.uglyButtons = FClassicLook;
    input.withIcon = !FImages[kBoxIconImage].empty();
    input.shown = FContent.shown;
    input.captions = FContent.captions;
    input.message = FContent.message;
    input.screen = {Gui().GetSystemMetrics(SM_CXSCREEN), Gui().GetSystemMetrics(SM_CYSCREEN)};
    input.captionHeight = Gui().GetSystemMetrics(SM_CYCAPTION);
    BoxLayout layout = LayOutExceptionBox(input, DcTextMeasure(FTmpDC));
    FBtnHeight = layout.buttonHeight;
    // FBtnHeight is set just before, so the buffer is one button tall and as wide as the layout
    // asks.
    CreatePaintBuffer(layout.paintBufferWidth);

    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_TOPMOST;
    DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (FContent.withDetails) style |= WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    RegisterReporterWindowClass(kExceptionBoxClass, ObjectWindowProcedure<TExceptionBox>);
    // The position and size are set later by PlaceOnScreen from the layout.
    FMainWnd = Gui().CreateWindowExW(exStyle, kExceptionBoxClass, Wide(FContent.title), style, 0, 0, 100, 100, nullptr,
                                     nullptr, GetModuleHandleW(nullptr), this);
    // Without a window nothing else is built or shown.
    if (!FMainWnd) return;
    if (!FContent.withDetails) RemoveSizingCommands(FMainWnd);
    CreateWindows(layout, style, exStyle);
    CreateDetails(layout);
    PlaceOnScreen(layout, style, exStyle);
    ShowBox(makeSound);
}

void TExceptionBox::CreateDetails(BoxLayout& layout) {
    // Only when the layout reserved a details area.
    if (!layout.details) return;
    FDetails = std::make_unique<DetailsView>(FMainWnd, *layout.details, FFont1, FFont2, [this] { CopyToClipboard(); });
    // Filled at once, so the first list can be measured before the window is placed.
    FDetails->Update(ReportSnapshot(FExc));
    // A first list that needs a little more room than it got gets it, with the box.
    const int missing = FDetails->MissingListHeight();
    RECT list{};
    if (FDetails->Control()) Gui().GetClientRect(FDetails->Control(), &list);
    // ListGrowth decides from the needed and present list heights; the growth is added to both the
    // client height and the view, before PlaceOnScreen sizes the window.
    const int growth = ListGrowth(list.bottom + missing, list.bottom);
    if (growth > 0) {
        layout.client.height += growth;
        FDetails->Resize(0, growth);
    }
}

void TExceptionBox::CopyToClipboard() {
    // The whole bug report when the exception is set to show it automatically, otherwise only the
    // exception message.
    PutOnClipboard(FExc.GetAutoShowBugReport() ? FExc.GetBugReport() : FExc.GetExceptMessage());
}

TExceptionBox::~TExceptionBox() {
    // Unregistered and removed from the shown list first, so no later change posts to a window
    // that is going away. This removes every entry for this exception.
    if (FCallbackRegistered) {
        FExc.UnregisterBugReportCallback(BugReportChanged);
        ShownReports& shown = Shown();
        std::lock_guard guard(shown.lock);
        std::erase_if(shown.boxes, [this](const auto& entry) { return entry.first == &FExc; });
    }
    // The details view goes before the main window it lives in.
    FDetails.reset();
    if (FMainWnd && Gui().IsWindow(FMainWnd)) Gui().DestroyWindow(FMainWnd);
    if (FTmpDC) {
        // The buffer and the font are selected out before the DC is deleted, and deleted only
        // after it, because GDI does not delete an object still selected into a DC.
        if (FOldBmp) Gui().SelectObject(FTmpDC, FOldBmp);
        if (FOldFont) Gui().SelectObject(FTmpDC, FOldFont);
        Gui().DeleteDC(FTmpDC);
    }
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(FTmpBmp), static_cast<HGDIOBJ>(FFont1), static_cast<HGDIOBJ>(FFont2),
                           static_cast<HGDIOBJ>(FFont3)})
        if (object) Gui().DeleteObject(object);
}

// Also before the layout: texts measured in a colour bitmap are as wide as on the screen (a
// memory context's first, monochrome bitmap gives other widths).
void TExceptionBox::CreatePaintBuffer(int width) {
    // Width and height are at least 1, so the first call, before any button height is known, makes
    // a 1x1 buffer.
    FTmpWidth = std::max(width, 1);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), FTmpWidth, std::max(FBtnHeight, 1), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HBITMAP bitmap = Gui().CreateDIBSection(FTmpDC, &info, DIB_RGB_COLORS, &FTmpBits, nullptr, 0);
    // On failure the previous buffer stays selected and in use.
    if (!bitmap) return;
    HGDIOBJ previous = Gui().SelectObject(FTmpDC, bitmap);
    // The first buffer keeps the DC's original bitmap in FOldBmp; later ones delete the buffer
    // they replace.
    if (FTmpBmp)
        Gui().DeleteObject(FTmpBmp);
    else
        FOldBmp = previous;
    FTmpBmp = bitmap;
}

void TExceptionBox::CreateWindows(const BoxLayout& layout, DWORD, DWORD) {
    const auto child = [this](const wchar_t* className, const std::u16string& text, DWORD style, const PixelRect& r,
                              int id) {
        HWND window = Gui().CreateWindowExW(
            0, className, Wide(text), WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.width, r.height, FMainWnd,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
        if (window) Gui().SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(FFont1), FALSE);
        return window;
    };
    if (layout.icon) {
        FIcoWnd = child(L"Button", u"", BS_OWNERDRAW | WS_DISABLED, *layout.icon, 0);
        Gui().SetWindowLongW(FIcoWnd, kUserData, kBoxIconImage);
    }
    // The lines as the layout broke them: no wrapping of the control's own.
    FText = child(L"Static", layout.messageText, SS_LEFTNOWORDWRAP | SS_NOPREFIX, layout.message, 0);

    bool focusGiven = false;
    for (int b = 0; b < kBoxButtonCount; ++b) {
        if (!layout.buttons[b]) continue;
        // Plain message boxes focus Continue and others the button from the settings; focusGiven
        // keeps it to at most one focused button.
        const bool focused = !focusGiven && (FDefaultMsgBox ? b == bContinueApplication : b == FContent.focusedButton);
        // Plain boxes use system push buttons, and full boxes owner-draw theirs in OnDrawItem.
        DWORD style = WS_TABSTOP | (FDefaultMsgBox ? BS_PUSHBUTTON : BS_OWNERDRAW);
        if (focused) style |= BS_DEFPUSHBUTTON;
        FButtons[b] = child(L"Button", FContent.captions[b], style, *layout.buttons[b], kFirstButtonId + b);
        // A button's image index is its own index.
        Gui().SetWindowLongW(FButtons[b], kUserData, b);
        if (focused) {
            FLastFocus = FButtons[b];
            focusGiven = true;
        }
    }
    if (FContent.continueDisabled && FButtons[bContinueApplication]) {
        Gui().EnableWindow(FButtons[bContinueApplication], FALSE);
        // A disabled Continue shows the can't-continue image instead of its own.
        Gui().SetWindowLongW(FButtons[bContinueApplication], kUserData, kCantContinueImage);
    }
    if (FContent.countdownButton) FTimerBtn = FButtons[*FContent.countdownButton];
}

void TExceptionBox::PlaceOnScreen(const BoxLayout& layout, DWORD style, DWORD exStyle) {
    RECT outer{0, 0, layout.client.width, layout.client.height};
    // The client size is turned into the outer size for this style. The window is then centred on
    // the primary screen: 500x300 on 1920x1080 lands at (710,390).
    Gui().AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    Gui().SetWindowPos(FMainWnd, nullptr, (Gui().GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                       (Gui().GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    // The first size is also the minimum tracking size and the base that OnSizeChange measures
    // changes from.
    FMinWidth = width;
    FMinHeight = height;
    FLastSize = {width, height};
    FSizingDone = true;
}

void TExceptionBox::ShowBox(bool makeSound) {
    if (makeSound) Gui().MessageBeep(MB_ICONHAND);
    // The window is shown topmost, restored if minimised, raised and brought to the foreground
    // before the focus goes to the chosen button.
    Gui().SetWindowPos(FMainWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    if (Gui().IsIconic(FMainWnd)) Gui().ShowWindow(FMainWnd, SW_RESTORE);
    Gui().BringWindowToTop(FMainWnd);
    Gui().SetForegroundWindow(FMainWnd);
    if (FLastFocus) Gui().SetFocus(FLastFocus);
    // The countdown starts once the box stands with its focus: the focus arriving on the way
    // is no one's choice and must not stop it.
    if (FTimerBtn) {
        FTime = GetTickCount();
        // A tick count of 0 would read as "no countdown", so it becomes 1.
        if (FTime == 0) FTime = 1;
        // Every 10 ms the marker position is worked out again; the button is repainted only when
        // it moved.
        Gui().SetTimer(FMainWnd, kCountdownTimer, 10, nullptr);
    }
    {
        ShownReports& shown = Shown();
        std::lock_guard guard(shown.lock);
        // Entered before the callback is registered, so a change reported at once finds the box.
        shown.boxes.emplace_back(&FExc, FMainWnd);
    }
    // A box for a frozen program is handed to the freeze watch; Detach takes it back.
    if (FExc.GetExceptType() == TExceptType::etFrozen) HandFrozenBoxToFreezeWatch(FMainWnd);
    FCallbackRegistered = true;
    FExc.RegisterBugReportCallback(BugReportChanged, false);
}

std::optional<BoxButton> TExceptionBox::ButtonOf(HWND window) const {
    // A null or unknown window, such as the icon, gives no button.
    if (!window) return std::nullopt;
    for (int b = 0; b < kBoxButtonCount; ++b)
        if (FButtons[b] == window) return static_cast<BoxButton>(b);
    return std::nullopt;
}

void TExceptionBox::DrawButton(PackedColour text, PackedColour background, bool focused, bool pushed, const RECT& rect,
                               int markerX, HDC target, HWND button, PackedColour step) {
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // The caption is drawn engraved when the button is disabled.
    const bool disabled = (Gui().GetWindowLongW(button, GWL_STYLE) & WS_DISABLED) != 0;
    // Only in deep colour does the step lighten or darken the background; a disabled button takes
    // half a step.
    if (step != 0 && FDeepColour) background = LighterOrDarker(background, disabled ? HalfStep(step) : step);
    const PixelPicture picture{FTmpWidth, FBtnHeight, static_cast<std::uint8_t*>(FTmpBits)};
    RECT area{0, 0, width, height};
    PackedColour marker;
    int inset;
    if (FClassicLook) {
        Gui().DrawFrameControl(FTmpDC, &area, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
        marker = SystemColour(COLOR_3DDKSHADOW);
        inset = 2;
    } else {
        marker = SystemColour(COLOR_BTNFACE);
        inset = 0;
    }
    // Pending GDI drawing must reach the bitmap before its pixels are written directly.
    Gui().GdiFlush();
    if (!FClassicLook) FillArea(picture, {0, 0, width, height}, background);
    if (button == FTimerBtn && FTime != 0) {
        // -1 means "no new position": the last one is reused, so a repaint for focus keeps the
        // marker where the timer left it.
        if (markerX != -1) FOldX = markerX;
        DrawCountdownMarker({std::min(width, FTmpWidth), FBtnHeight, picture.bits}, FOldX, inset, marker, background,
                            FDeepColour);
    }
    const int image = Gui().GetWindowLongW(button, kUserData);
    // The index is checked against FImages, and an image that failed to load is skipped.
    if (image >= 0 && image < static_cast<int>(FImages.size()) && !FImages[image].empty())
        BlendImageAt(picture, FImages[image].data(), kButtonImageSide, inset + 3, inset + 3);
    if (FClassicLook && focused) {
        RECT focus{3, 3, width - 3, height - 3};
        Gui().DrawFocusRect(FTmpDC, &focus);
    }

    wchar_t caption[101] = {};
    const int length = Gui().GetWindowTextW(button, caption, 101);
    // The caption is read back from the window (up to 100 characters), measured, and placed by
    // ButtonCaptionX from that width and the button width.
    const int x = ButtonCaptionX(
        width, DcTextMeasure(FTmpDC).LineWidth(std::u16string_view(reinterpret_cast<char16_t*>(caption), length)));
    const int y = inset + 4;
    const auto drawCaption = [&](int left, int top, COLORREF colour) {
        RECT place{left, top, width, height};
        Gui().SetTextColor(FTmpDC, colour);
        Gui().DrawTextW(FTmpDC, caption, length, &place, DT_SINGLELINE | DT_NOCLIP);
    };
    if (!disabled) {
        drawCaption(x, y, text);
    } else {
        // A white copy one pixel down and right, then the dark caption on top.
        drawCaption(x + 1, y + 1, RGB(255, 255, 255));
        drawCaption(x, y, SystemColour(COLOR_3DDKSHADOW));
    }
    // The finished button goes to the screen in one copy, so it never shows half drawn.
    Gui().BitBlt(target, rect.left, rect.top, width, height, FTmpDC, 0, 0, SRCCOPY);
}

void TExceptionBox::FlashButton(PackedColour fromText, PackedColour fromBackground, PackedColour fromStep,
                                PackedColour toText, PackedColour toBackground, PackedColour toStep, HDC target,
                                HWND button) {
    // The steps are applied to the backgrounds once here, so every frame draws with step 0.
    if (FDeepColour) {
        if (fromStep) fromBackground = LighterOrDarker(fromBackground, fromStep);
        if (toStep) toBackground = LighterOrDarker(toBackground, toStep);
    }
    RECT rect;
    Gui().GetClientRect(button, &rect);
    const bool focused = Gui().GetFocus() == button;
    // Eight frames, k from 7 down to 0, mixed with MixColours(from, to, k, 8), 10 ms apart, 70 ms
    // in all.
    for (int k = 7; k >= 0; --k) {
        DrawButton(MixColours(fromText, toText, k, 8), MixColours(fromBackground, toBackground, k, 8), focused, false,
                   rect, -1, target, button, 0);
        if (k > 0) Sleep(10);
    }
    // AnimateClick compares against this time.
    FLastFocusTime = GetTickCount();
}

void TExceptionBox::OnDrawItem(const DRAWITEMSTRUCT& item) {
    if (item.hwndItem == FIcoWnd) {
        // The icon window is filled with the face colour and gets the icon image.
        Gui().FillRect(item.hDC, &item.rcItem, Gui().GetSysColorBrush(COLOR_BTNFACE));
        DrawImageOnFace(item.hDC, item.rcItem, FImages[kBoxIconImage], kIconImageSide);
        return;
    }
    if (!ButtonOf(item.hwndItem)) return;
    const bool focused = (item.itemState & ODS_FOCUS) != 0, pushed = (item.itemState & ODS_SELECTED) != 0;
    const bool focusChange = (item.itemAction & ODA_FOCUS) != 0;
    // Any focus change, the user's or the program's, ends the countdown.
    if (focusChange) StopCountdown();
    if (FClassicLook) {
        DrawButton(0, SystemColour(COLOR_BTNFACE), focused, pushed, item.rcItem, -1, item.hDC, item.hwndItem,
                   kFaceStep);
        return;
    }
    const PackedColour white = 0xFFFFFF, dark = SystemColour(COLOR_3DDKSHADOW), face = SystemColour(COLOR_BTNFACE);
    // In the owner-drawn look, gaining the focus fades from the face to white on dark, losing it
    // fades back, and other repaints draw the end state directly.
    if (focusChange && focused) {
        FlashButton(0, face, kFaceStep, white, dark, 0, item.hDC, item.hwndItem);
    } else if (focusChange) {
        FlashButton(white, dark, 0, 0, face, kFaceStep, item.hDC, item.hwndItem);
    } else if (focused) {
        DrawButton(white, dark, true, pushed, item.rcItem, -1, item.hDC, item.hwndItem, 0);
    } else {
        DrawButton(0, face, false, pushed, item.rcItem, -1, item.hDC, item.hwndItem, kFaceStep);
    }
}

void TExceptionBox::AnimateClick(HWND button, BoxButton which) {
    // The unsigned subtraction stays right when the tick count wraps around.
    if (GetTickCount() - FLastFocusTime < kClickAnimationPause) return;
    HDC dc = Gui().GetDC(button);
    const PackedColour white = 0xFFFFFF, dark = SystemColour(COLOR_3DDKSHADOW), face = SystemColour(COLOR_BTNFACE);
    // "Show bug report" fades from its focused colours to the face with the caption in the face
    // colour; other buttons fade to the face and back.
    if (which == bShowBugReport) {
        FlashButton(white, dark, 0, face, face, 0, dc, button);
    } else {
        FlashButton(white, dark, 0, 0, face, 0, dc, button);
        Sleep(10);
        FlashButton(0, face, 0, white, dark, 0, dc, button);
    }
    Gui().ReleaseDC(button, dc);
}

void TExceptionBox::OnCountdownTick() {
    const int delay = FExc.GetAutoDelay();
    // Nothing when there is no timer button, the countdown is stopped, or the delay is 0.
    if (!FTimerBtn || FTime == 0 || delay == 0) return;
    RECT client;
    Gui().GetClientRect(FTimerBtn, &client);
    const int width = client.right - client.left;
    const int x = CountdownMarkerX(GetTickCount() - FTime, width, delay, FClassicLook);
    if (x == FOldX) return;
    // A run-out countdown posts a click for its button, so it takes the same path through
    // OnCommand as a real one.
    if (CountdownRanOut(x, width, FClassicLook)) {
        // FTimerBtn is one of FButtons, so ButtonOf always finds it here.
        const int id = kFirstButtonId + *ButtonOf(FTimerBtn);
        Gui().PostMessageW(FMainWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(FTimerBtn));
    }
    FOldX = x;
    Gui().InvalidateRect(FTimerBtn, nullptr, FALSE);
}

void TExceptionBox::StopCountdown() {
    // Already stopped: nothing to do.
    if (FTime == 0) return;
    Gui().KillTimer(FMainWnd, kCountdownTimer);
    FTime = 0;
    // Repainted without the marker, since DrawButton draws it only while FTime is not 0.
    if (FTimerBtn) Gui().InvalidateRect(FTimerBtn, nullptr, FALSE);
}

void TExceptionBox::OnCommand(WPARAM wParam, LPARAM lParam) {
    HWND from = reinterpret_cast<HWND>(lParam);
    // Enter on a button the dialog manager does not know as the default one.
    if (!from && LOWORD(wParam) == IDOK)
        from = Gui().GetFocus();
    else if (HIWORD(wParam) != BN_CLICKED)
        return;
    const std::optional<BoxButton> button = ButtonOf(from);
    // Only the box's own buttons count.
    if (!button) return;
    StopCountdown();
    // Only owner-drawn full boxes animate the click.
    if (!FDefaultMsgBox && !FClassicLook) AnimateClick(from, *button);
    // The operation a button stands for depends on whether the exception can still continue.
    const BoxOperation operation = OperationOfButton(*button, FExc.GetCanContinue());
    if (operation == BoxOperation::ShowReport)
        DoDetails();
    else
        Carry(operation);
}

void TExceptionBox::OnClose() {
    PerBoxButton<bool> present{};
    for (int b = 0; b < kBoxButtonCount; ++b) present[b] = FButtons[b] != nullptr;
    // Which buttons exist, the focused one, whether the program can continue and the box kind
    // decide; with no operation the close is ignored and the box stays open.
    const std::optional<BoxOperation> operation =
        OperationOnClose(FExc.GetFocusedButton(), present, FExc.GetCanContinue(), FDefaultMsgBox);
    if (operation) Carry(*operation);
}

void TExceptionBox::Carry(BoxOperation operation) {
    // carryOut is optional; it gets the box window along with the operation.
    if (FRun.carryOut) FRun.carryOut(operation, FMainWnd);
}

void TExceptionBox::DoDetails() {
    Carry(BoxOperation::ShowReport);
    // Tells RunExceptionBox to open the full box again once this one is gone.
    FReshow = true;
    CloseMainWnd();
}

void TExceptionBox::CloseMainWnd() {
    FShuttingDown = true;
    // The details child goes first, while its parent still exists.
    if (FDetails) FDetails->ShutDown();
    if (FMainWnd && Gui().IsWindow(FMainWnd)) Gui().DestroyWindow(FMainWnd);
    // A close sent from another thread is served inside the wait for the next message: the
    // loop must wake up to see that the box is gone.
    Gui().PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
}

// After the first layout a resize moves the program buttons along the right edge.
void TExceptionBox::OnSizeChange(const WINDOWPOS& position) {
    // Ignored before the first placement and for moves without a size change.
    if (!FSizingDone || (position.flags & SWP_NOSIZE)) return;
    // A size under the minimum, new or previous, is skipped without updating FLastSize.
    if (position.cy < FMinHeight || FLastSize.cy < FMinHeight) return;
    const int dx = position.cx - FLastSize.cx;
    if (dx == 0 && position.cy == FLastSize.cy) return;
    // Only the program buttons follow the right edge: a box growing from 500 to 560 wide moves
    // them 60 px right.
    for (BoxButton b : {bContinueApplication, bRestartApplication, bCloseApplication}) {
        if (!FButtons[b]) continue;
        RECT r;
        Gui().GetWindowRect(FButtons[b], &r);
        POINT topLeft{r.left, r.top};
        Gui().ScreenToClient(FMainWnd, &topLeft);
        Gui().SetWindowPos(FButtons[b], nullptr, topLeft.x + dx, topLeft.y, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The details view grows by both amounts.
    if (FDetails) FDetails->Resize(dx, position.cy - FLastSize.cy);
    FLastSize = {position.cx, position.cy};
}

bool TExceptionBox::HandleKey(const MSG& message) {
    // F1 asks for help and Ctrl+C copies; both are consumed so the dialog handling does not act on
    // them.
    if (message.message != WM_KEYDOWN) return false;
    if (message.wParam == VK_F1) {
        Carry(BoxOperation::Help);
        return true;
    }
    if (message.wParam == 'C' && (Gui().GetKeyState(VK_CONTROL) & 0x8000)) {
        CopyToClipboard();
        return true;
    }
    return false;
}

LRESULT TExceptionBox::DialogWndMethod(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SYSCOMMAND:
            // Only the system menu's close command is taken over; other system commands take the
            // default path.
            if ((wParam & 0xFFF0) != SC_CLOSE) break;
            OnClose();
            return 0;
        case WM_CLOSE:
            // WM_CLOSE never reaches DefWindowProcW, so closing here does not destroy the window;
            // OnClose decides.
            OnClose();
            return 0;
        case WM_ACTIVATE:
            // As a dialog does: the focus goes back to the control that had it.
            if (LOWORD(wParam) == WA_INACTIVE) {
                if (HWND focus = Gui().GetFocus()) FLastFocus = focus;
            } else if (FLastFocus && Gui().IsWindow(FLastFocus)) {
                Gui().SetFocus(FLastFocus);
                return 0;
            }
            break;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            // The minimum only applies after the first placement.
            if (FSizingDone) info->ptMinTrackSize = {FMinWidth, FMinHeight};
            return 0;
        }
        case WM_WINDOWPOSCHANGED:
            OnSizeChange(*reinterpret_cast<const WINDOWPOS*>(lParam));
            break;
        case WM_DRAWITEM:
            OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            // Every owner-draw request is answered as handled.
            return TRUE;
        case WM_TIMER:
            if (wParam == kCountdownTimer) OnCountdownTick();
            return 0;
        case WM_COMMAND:
            OnCommand(wParam, lParam);
            return 0;
        case kBoxReportChanged:
            // The snapshot is taken here, on the box's thread.
            if (FDetails) FDetails->Update(ReportSnapshot(FExc));
            return 0;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (FDetails && header->hwndFrom == FDetails->Tabs() && header->code == TCN_SELCHANGE)
                FDetails->ShowSelectedTab(ReportSnapshot(FExc));
            break;
        }
        case kBoxShowReport:
            DoDetails();
            return 0;
        case kBoxClose:
            CloseMainWnd();
            return 0;
        case WM_NULL:
            // A WM_NULL with both parameters 777 closes the box; any other WM_NULL just returns 0.
            if (wParam == 777 && lParam == 777) CloseMainWnd();
            return 0;
        default:
            break;
    }
    return Gui().DefWindowProcW(FMainWnd, message, wParam, lParam);
}

void TExceptionBox::Attach(HWND window) {
    FMainWnd = window;
}

void TExceptionBox::Detach(HWND window) {
    // Forgetting the window keeps the destructor from destroying it again.
    TakeBackFrozenBox(window);
    FMainWnd = nullptr;
}

// Runs one box until its window is gone; whether "show bug report" asked for the report.
bool RunOneBox(const ExceptionBoxRun& run, BoxKind kind, bool makeSound) {
    TExceptionBox box(run, kind, makeSound);
    HWND window = box.Window();
    // Escape becomes a WM_CLOSE for the box and is let through, so it takes the same path as the
    // close button; other keys go to HandleKey. Messages for the details control are marked for
    // the loop, so they skip the dialog navigation.
    RunModalLoop(
        window,
        [&](MSG& message) {
            if (message.message != WM_KEYDOWN || message.wParam != VK_ESCAPE) return box.HandleKey(message);
            message.hwnd = window;
            message.message = WM_CLOSE;
            message.wParam = message.lParam = 0;
            return false;
        },
        [&](const MSG& message) { return message.hwnd && message.hwnd == box.DetailsControl(); });
    return box.Reshow();
}

}  // namespace

void RunExceptionBox(const ExceptionBoxRun& run, int mode, bool makeSound) {
    // Mode 2 gives the simple box with details, 3 the simple box, and any other value the full
    // box.
    const BoxKind kind = mode == 2 ? BoxKind::simpleWithDetails : mode == 3 ? BoxKind::simple : BoxKind::full;
    if (!RunOneBox(run, kind, makeSound) || kind == BoxKind::simple) return;
    // "show bug report": the full box again, the report shown, nothing automatic.
    CrashException& exc = *run.exc;
    // Each time "show bug report" is chosen in a non-simple box, the full box opens again with the
    // report shown and every automatic action off.
    exc.SetAutoShowBugReport(true);
    exc.SetAutoContinue(false);
    exc.SetAutoRestart(0);
    exc.SetAutoClose(0);
    // A copy of the run without its automatic settings, shown without a sound.
    ExceptionBoxRun again = run;
    again.automatic = {};
    RunExceptionBox(again, 0, false);
}

void CloseExceptionBox(HWND box) {
    // Without a window: the first box of this process.
    HWND candidate = nullptr;
    // With a null handle, top-level windows of the box class are searched in order and the first
    // one of this process is taken; if there is none, nothing happens.
    while (!box) {
        candidate = Gui().FindWindowExW(nullptr, candidate, kExceptionBoxClass, nullptr);
        if (!candidate) return;
        DWORD process = 0;
        Gui().GetWindowThreadProcessId(candidate, &process);
        if (process == GetCurrentProcessId()) box = candidate;
    }
    // SendMessageW waits until the box's thread has handled kBoxClose, which runs CloseMainWnd.
    Gui().SendMessageW(box, kBoxClose, 0, 0);
}

}  // namespace brevant::crashreport
