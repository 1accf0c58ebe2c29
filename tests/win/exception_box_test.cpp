// The exception box as a person meets it, with real windows on the display: it stands where its
// layout says, in the box font's own measure; clicks, keys and its countdown set going what they
// should; an exception that cannot continue and the simple box look as they must; "show bug
// report" opens the box again with the report. Screenshots of the boxes go to build/screenshots.

#include "crashreport/ui/win32/exception_box.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "crashreport/core/crash_exception.h"
#include "crashreport/runtime/process_context.h"
#include "crashreport/settings/win32/win32_settings_host.h"
#include "crashreport/ui/exception_box_layout.h"
#include "crashreport/ui/win32/window_kit.h"
#include "test_windows.h"
#include "window_screenshot.h"

namespace brevant::crashreport {
namespace {

const std::u16string kMessage =
    u"Access violation at address 00401234 in module 'Brevant.exe'. Read of address 00000000.";

// The control of the box's thread that has the keyboard focus, when it is one of the box's.
HWND FocusedChild(HWND box) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &info);
    return info.hwndFocus && GetParent(info.hwndFocus) == box ? info.hwndFocus : nullptr;
}

// One box on a thread of its own, as the handling thread shows it; what it carried out is
// recorded, and continuing, restarting and closing close it as the real operations do.
class RunningBox {
public:
    RunningBox(RefPtr<CrashException> exc, int mode, AutomaticActions automatic = {}) : exc_(std::move(exc)) {
        run_.exc = exc_.get();
        run_.automatic = automatic;
        run_.programName = u"win_tests";
        run_.carryOut = [this](BoxOperation operation, HWND box) {
            {
                std::lock_guard guard(lock_);
                carried_.push_back(operation);
            }
            if (operation == BoxOperation::Continue || operation == BoxOperation::Restart ||
                operation == BoxOperation::Close)
                CloseExceptionBox(box);
        };
        thread_ = std::thread([this, mode] {
            RunExceptionBox(run_, mode, false);
            ended_ = true;
        });
    }
    ~RunningBox() {
        // Nothing waits for a person: a box still up is closed.
        for (int i = 0; !ended_ && i < 100; ++i) {
            if (HWND box = FindWindowW(kExceptionBoxClass, nullptr)) PostMessageW(box, WM_NULL, 777, 777);
            Sleep(100);
        }
        thread_.join();
    }

    // The box window once it is up (null after 20 s).
    // The box window once it is up and has given the focus to its button (null after 20 s):
    // on a busy machine the box's thread may still be on its way there when the window shows.
    HWND Window() const {
        for (int i = 0; i < 200; ++i) {
            HWND box = FindWindowW(kExceptionBoxClass, nullptr);
            if (box && IsWindowVisible(box) && FocusedChild(box)) {
                LetWindowsSettle(3);
                return box;
            }
            Sleep(100);
        }
        return nullptr;
    }
    bool WaitForEnd(int milliseconds = 15000) const {
        for (int waited = 0; !ended_ && waited < milliseconds; waited += 50) Sleep(50);
        return ended_;
    }
    std::vector<BoxOperation> Carried() {
        std::lock_guard guard(lock_);
        return carried_;
    }

private:
    RefPtr<CrashException> exc_;
    ExceptionBoxRun run_;
    std::thread thread_;
    std::atomic<bool> ended_{false};
    std::mutex lock_;
    std::vector<BoxOperation> carried_;
};

// An exception of this process with the process's ports: its report is this process's.
RefPtr<CrashException> NewException(bool canContinue = true) {
    CrashExceptionFacts facts;
    facts.object.className = u"EAccessViolation";
    facts.object.message = kMessage;
    facts.canContinue = canContinue;
    auto made = CrashException::Create(ProcessSettingsHost(), GetModuleHandleW(nullptr), facts,
                                       ProcessHandlingContext().ports);
    // The pipeline starts the report in its own thread before a box opens; here the box is the
    // first to read it and completes it in its own thread, without a please-wait box taking
    // the focus from it.
    made->SetShowPleaseWaitBox(false);
    return made;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// The child windows of the box: its buttons (by caption) and its message.
std::vector<HWND> Children(HWND box) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) children.push_back(child);
    return children;
}

HWND ButtonCaptioned(HWND box, const std::u16string& caption) {
    for (HWND child : Children(box))
        if (ClassOf(child) == L"Button" && TextOf(child) == std::wstring(caption.begin(), caption.end())) return child;
    return nullptr;
}

HWND ChildOfClass(HWND parent, const wchar_t* className) {
    for (HWND child : Children(parent))
        if (ClassOf(child) == className) return child;
    return nullptr;
}

HWND MessageOf(HWND box) {
    return ChildOfClass(box, L"Static");
}

std::vector<std::wstring> TabNames(HWND tabs) {
    std::vector<std::wstring> names;
    const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[64] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 64;
        SendMessageW(tabs, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
        names.push_back(text);
    }
    return names;
}

std::vector<std::wstring> ColumnCaptions(HWND list) {
    std::vector<std::wstring> captions;
    for (int c = 0;; ++c) {
        wchar_t text[64] = {};
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT;
        column.pszText = text;
        column.cchTextMax = 64;
        if (!SendMessageW(list, LVM_GETCOLUMNW, c, reinterpret_cast<LPARAM>(&column))) return captions;
        captions.push_back(text);
    }
}

// Clicks the tab with the name, as a person does.
bool ClickTab(HWND tabs, const std::wstring& name) {
    const std::vector<std::wstring> names = TabNames(tabs);
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) return false;
    RECT r;
    SendMessageW(tabs, TCM_GETITEMRECT, found - names.begin(), reinterpret_cast<LPARAM>(&r));
    MapWindowPoints(tabs, nullptr, reinterpret_cast<POINT*>(&r), 2);
    ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    LetWindowsSettle(5);
    return true;
}

PixelRect ClientRectOf(HWND child, HWND box) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
    return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
            static_cast<int>(r.bottom - r.top)};
}

// How far the line reaches, drawn in the font on a canvas with room to spare: the last column
// with ink.
int InkEnd(HDC like, const std::wstring& line) {
    HDC canvas = CreateCompatibleDC(like);
    HBITMAP bitmap = CreateCompatibleBitmap(like, 2000, 40);
    HGDIOBJ oldBitmap = SelectObject(canvas, bitmap);
    HGDIOBJ oldFont = SelectObject(canvas, GetCurrentObject(like, OBJ_FONT));
    RECT all{0, 0, 2000, 40};
    FillRect(canvas, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawTextW(canvas, line.c_str(), static_cast<int>(line.size()), &all, DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
    int end = 0;
    for (int x = 0; x < 2000; ++x)
        for (int y = 0; y < 40; ++y)
            if (GetRValue(GetPixel(canvas, x, y)) < 128) end = x + 1;
    SelectObject(canvas, oldFont);
    SelectObject(canvas, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(canvas);
    return end;
}

// Every line of a text control, as its font measures it and as it draws it, fits inside it:
// nothing is cut off.
void ExpectTextFits(HWND control) {
    RECT client;
    GetClientRect(control, &client);
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    const std::wstring text = TextOf(control);
    int height = 0;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring line = text.substr(start, end - start);
        SCOPED_TRACE(std::string(line.begin(), line.end()));
        RECT r{0, 0, 0, 0};
        DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &r,
                  DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
        EXPECT_LE(r.right, client.right);
        EXPECT_LE(InkEnd(dc, line), client.right);
        height += r.bottom;
        start = end + 2;
    }
    EXPECT_LE(height, client.bottom);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
}

HWND FocusOf(HWND box) {
    return FocusedChild(box);
}

void PressKeys(std::initializer_list<WORD> keys) {
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = key;
        inputs.push_back(down);
    }
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
        INPUT up{};
        up.type = INPUT_KEYBOARD;
        up.ki.wVk = *key;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(up);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// The box as it is on the screen, as a PNG under build/screenshots.
void SaveScreenshot(HWND box, const std::string& name) {
    wchar_t own[MAX_PATH];
    std::wstring folder(own, GetModuleFileNameW(nullptr, own, MAX_PATH));
    for (int up = 0; up < 3; ++up) folder = folder.substr(0, folder.find_last_of(L'\\'));  // build/winXX/tests
    folder += L"\\screenshots";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring path = folder + L"\\" + std::wstring(name.begin(), name.end()) + L".png";
    ASSERT_TRUE(SaveWindowScreenshot(box, path));
}

// The layout the box must have: computed with the box font as the screen measures it.
BoxLayout ExpectedLayout(CrashException& exc, BoxKind kind, AutomaticActions automatic = {}) {
    const BoxContent content = PrepareBoxContent(kind, ReadBoxSettings(exc, automatic, u"win_tests"));
    HDC dc = GetDC(nullptr);
    HFONT font = CreateBoxFont(11);
    HGDIOBJ old = SelectObject(dc, font);
    BoxLayoutInput input;
    input.simpleBox = content.simpleBox;
    input.withDetails = content.withDetails;
    input.uglyButtons = exc.GetNoOwnerDrawButtons();
    input.withIcon = true;  // the build embeds the box icon
    input.shown = content.shown;
    input.captions = content.captions;
    input.message = content.message;
    input.screen = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    input.captionHeight = GetSystemMetrics(SM_CYCAPTION);
    const BoxLayout layout = LayOutExceptionBox(input, DcTextMeasure(dc));
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    return layout;
}

TEST(ExceptionBox, TheFullBoxStandsAsLaidOutAndAClickOnContinueGoesOn) {
    RefPtr<CrashException> exc = NewException();
    const BoxLayout expected = ExpectedLayout(*exc, BoxKind::full);
    RunningBox running(exc, 0);
    HWND box = running.Window();
    ASSERT_NE(box, nullptr);
    SaveScreenshot(box, "exception_box_full");

    EXPECT_EQ(ClassOf(box), L"QuarrexWndClass");
    const std::u16string title = exc->GetTitleBar();
    EXPECT_EQ(TextOf(box), std::wstring(title.begin(), title.end()));
    const LONG style = GetWindowLongW(box, GWL_STYLE), exStyle = GetWindowLongW(box, GWL_EXSTYLE);
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME), WS_CAPTION | WS_SYSMENU);
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
    RECT client;
    GetClientRect(box, &client);
    EXPECT_EQ(client.right, expected.client.width);
    EXPECT_EQ(client.bottom, expected.client.height);

    // This program's buttons, each where the layout puts it; Send has the focus.
    const PerBoxButton<std::u16string> captions = {
        exc->GetSendBtnCaption(),     exc->GetSaveBtnCaption(),    exc->GetPrintBtnCaption(), exc->GetShowBtnCaption(),
        exc->GetContinueBtnCaption(), exc->GetRestartBtnCaption(), exc->GetCloseBtnCaption()};
    for (int b = 0; b < kBoxButtonCount; ++b) {
        SCOPED_TRACE(b);
        HWND button = ButtonCaptioned(box, captions[b]);
        ASSERT_EQ(button != nullptr, expected.buttons[b].has_value());
        if (!button) continue;
        EXPECT_EQ(ClientRectOf(button, box), *expected.buttons[b]);
        EXPECT_EQ(GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    }
    EXPECT_TRUE(expected.stacked);
    EXPECT_EQ(FocusOf(box), ButtonCaptioned(box, captions[bSendBugReport]));
    HWND message = MessageOf(box);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(ClientRectOf(message, box), expected.message);
    ExpectTextFits(message);

    ClickInTheMiddle(ButtonCaptioned(box, captions[bContinueApplication]));
    ASSERT_TRUE(running.WaitForEnd());
    EXPECT_EQ(running.Carried(), std::vector<BoxOperation>{BoxOperation::Continue});
}

TEST(ExceptionBox, KeysCopyTheMessageAndEscapeDoesWhatTheFocusSettingSays) {
    RefPtr<CrashException> exc = NewException();
    exc->SetFocusedButton(bRestartApplication);
    RunningBox running(exc, 0);
    HWND box = running.Window();
    ASSERT_NE(box, nullptr);
    SetForegroundWindow(box);
    LetWindowsSettle(2);

    PressKeys({VK_CONTROL, 'C'});
    LetWindowsSettle(3);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const std::wstring copied = data ? static_cast<const wchar_t*>(GlobalLock(data)) : L"";
    if (data) GlobalUnlock(data);
    CloseClipboard();
    const std::u16string exceptMessage = exc->GetExceptMessage();
    EXPECT_EQ(copied, std::wstring(exceptMessage.begin(), exceptMessage.end()));
    EXPECT_TRUE(IsWindow(box));  // the keys did not close it

    PressKeys({VK_ESCAPE});
    ASSERT_TRUE(running.WaitForEnd());
    EXPECT_EQ(running.Carried(), std::vector<BoxOperation>{BoxOperation::Restart});
}

TEST(ExceptionBox, TheCountdownPressesItsButtonAfterTheDelay) {
    RefPtr<CrashException> exc = NewException();
    exc->SetAutoDelay(1);
    AutomaticActions automatic;
    automatic.autoContinue = true;
    const auto start = std::chrono::steady_clock::now();
    RunningBox running(exc, 0, automatic);
    HWND box = running.Window();
    ASSERT_NE(box, nullptr);
    // The continue button took the focus from the setting.
    EXPECT_EQ(FocusOf(box), ButtonCaptioned(box, exc->GetContinueBtnCaption()));
    ASSERT_TRUE(running.WaitForEnd(10000));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_EQ(running.Carried(), std::vector<BoxOperation>{BoxOperation::Continue});
}

TEST(ExceptionBox, MovingTheFocusStopsTheCountdown) {
    RefPtr<CrashException> exc = NewException();
    exc->SetAutoDelay(2);
    AutomaticActions automatic;
    automatic.autoContinue = true;
    RunningBox running(exc, 0, automatic);
    HWND box = running.Window();
    ASSERT_NE(box, nullptr);
    const HWND counting = FocusOf(box);
    PressKeys({VK_TAB});
    for (int i = 0; i < 40 && FocusOf(box) == counting; ++i) Sleep(50);
    ASSERT_NE(FocusOf(box), counting);
    // Well past the delay, the box still waits for the person.
    EXPECT_FALSE(running.WaitForEnd(4000));
    EXPECT_TRUE(IsWindow(box));
    EXPECT_TRUE(running.Carried().empty());
}

TEST(ExceptionBox, AnExceptionThatCannotContinueDisablesContinueAndTheSimpleBoxClosesWithOk) {
    {
        RefPtr<CrashException> exc = NewException(false);
        RunningBox running(exc, 0);
        HWND box = running.Window();
        ASSERT_NE(box, nullptr);
        SaveScreenshot(box, "exception_box_cannot_continue");
        HWND continueButton = ButtonCaptioned(box, exc->GetContinueBtnCaption());
        ASSERT_NE(continueButton, nullptr);
        EXPECT_FALSE(IsWindowEnabled(continueButton));
        PostMessageW(box, WM_NULL, 777, 777);
        ASSERT_TRUE(running.WaitForEnd());
        EXPECT_TRUE(running.Carried().empty());
    }
    RefPtr<CrashException> exc = NewException(false);
    const BoxLayout expected = ExpectedLayout(*exc, BoxKind::simpleWithDetails);
    RunningBox running(exc, 2);
    HWND box = running.Window();
    ASSERT_NE(box, nullptr);
    SaveScreenshot(box, "exception_box_simple");
    EXPECT_EQ(TextOf(box), L"win_tests");
    HWND ok = ButtonCaptioned(box, exc->GetOkBtnCaption());
    HWND details = ButtonCaptioned(box, exc->GetDetailsBtnCaption());
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(ClientRectOf(ok, box), *expected.buttons[bContinueApplication]);
    EXPECT_EQ(ClientRectOf(details, box), *expected.buttons[bShowBugReport]);
    EXPECT_EQ(GetWindowLongW(ok, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(FocusOf(box), ok);
    HWND message = MessageOf(box);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(ClientRectOf(message, box), expected.message);
    EXPECT_EQ(TextOf(message), std::wstring(expected.messageText.begin(), expected.messageText.end()));
    ExpectTextFits(message);
    SetForegroundWindow(box);
    LetWindowsSettle(2);
    PressKeys({VK_RETURN});
    ASSERT_TRUE(running.WaitForEnd());
    EXPECT_EQ(running.Carried(), std::vector<BoxOperation>{BoxOperation::Close});
}

TEST(ExceptionBox, ShowBugReportOpensTheSizeableBoxAgainWithoutItsButton) {
    RefPtr<CrashException> exc = NewException();
    RunningBox running(exc, 0);
    HWND first = running.Window();
    ASSERT_NE(first, nullptr);
    ClickInTheMiddle(ButtonCaptioned(first, exc->GetShowBtnCaption()));
    for (int i = 0; i < 100 && IsWindow(first); ++i) Sleep(50);
    EXPECT_FALSE(IsWindow(first));
    HWND again = running.Window();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, first);
    EXPECT_TRUE(GetWindowLongW(again, GWL_STYLE) & WS_THICKFRAME);
    EXPECT_EQ(ButtonCaptioned(again, exc->GetShowBtnCaption()), nullptr);
    EXPECT_NE(ButtonCaptioned(again, exc->GetSendBtnCaption()), nullptr);
    EXPECT_TRUE(exc->GetAutoShowBugReport());
    EXPECT_EQ(running.Carried(), std::vector<BoxOperation>{BoxOperation::ShowReport});

    // The details: tabs named after the report's parts, the header as a list.
    HWND tabs = ChildOfClass(again, L"SysTabControl32");
    ASSERT_NE(tabs, nullptr);
    // The report is completed in the background, as the handling does, while the box shows it.
    std::thread completion([&exc] { exc->GetBugReport(); });
    struct Joined {
        std::thread& thread;
        ~Joined() { thread.join(); }
    } joined{completion};
    // The report completes meanwhile, and the tabs follow it.
    for (int i = 0; i < 300 && TabNames(tabs).size() < 3; ++i) Sleep(100);
    LetWindowsSettle(5);
    const std::vector<std::wstring> names = TabNames(tabs);
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], L"general");
    EXPECT_TRUE(names[1] == L"call stack" || names[1] == L"call stacks") << names[1];
    // This process's report has no plug-ins (the crash reporter did not start here): the threads'
    // stacks and the disassembly follow the header.
    EXPECT_EQ(names.back(), L"disasm");
    HWND list = ChildOfClass(tabs, L"SysListView32");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ColumnCaptions(list), (std::vector<std::wstring>{L"description", L"value"}));
    EXPECT_GT(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 5);
    SaveScreenshot(again, "exception_box_details");

    ASSERT_TRUE(ClickTab(tabs, names[1]));
    list = ChildOfClass(tabs, L"SysListView32");
    ASSERT_NE(list, nullptr);
    const std::vector<std::wstring> columns = ColumnCaptions(list);
    ASSERT_GE(columns.size(), 2u);
    EXPECT_EQ(columns[0], L"address");
    // Each thread's stack under a heading row.
    wchar_t firstCell[16] = {};
    LVITEMW cell{};
    cell.iSubItem = 0;
    cell.pszText = firstCell;
    cell.cchTextMax = 16;
    SendMessageW(list, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&cell));
    EXPECT_STREQ(firstCell, L">>");
    SaveScreenshot(again, "exception_box_call_stacks");
    CloseExceptionBox(nullptr);  // the first box of the process, as an action without a window finds it
    ASSERT_TRUE(running.WaitForEnd());
}

}  // namespace
}  // namespace brevant::crashreport
