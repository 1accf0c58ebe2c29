// box_operator STEP...: the person in front of an exception box. Each step waits (up to two
// minutes) for what it needs and does what a person does, with the mouse and the keyboard:
//   CAPTION          click the button with the caption in the box, once the box takes input;
//   save-as=PATH     answer the save dialog: type the file's path over the offered name, Enter;
//   screenshot=PATH  write a PNG picture of the box, once it takes input;
//   key=F1           press F1 in the box, once it takes input;
//   wait-gone        touch nothing until the box closes by itself ("gone|by itself");
//   read-details     read the details view from outside, as another program reads it: its
//                    tabs ("tab|name", the current one marked "*") and the current list's
//                    rows ("row|cell|cell...");
//   type=TEXT        type into the assistant form in front, where its focus is; "\n" in the
//                    text presses Enter ("form|title" first);
//   next             click the form's Continue button once it can be clicked, and wait until
//                    the form has gone ("next|title");
//   click=X,Y        click the assistant form in front at that point of its client area;
//   sleep=MS         do nothing for a while (an editor the form started is at work).
// Before each click it prints the box's title and its buttons ("button|caption|enabled"), and
// then "click|caption".
// Exit code 0 when every step was done, 1 when one could not be.

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <algorithm>
#include <string>
#include <vector>

#include "../../win/test_windows.h"
#include "../../win/window_screenshot.h"

namespace {

constexpr int kPolls = 1200;  // of 100 ms: two minutes

std::wstring TextOf(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// The box once it is visible and takes input (a dialog in front of it disables it); null,
// said in the output, when none comes.
HWND WaitForBox() {
    for (int i = 0; i < kPolls; ++i) {
        HWND box = FindWindowW(L"QuarrexWndClass", nullptr);
        if (box && IsWindowVisible(box) && IsWindowEnabled(box)) return box;
        Sleep(100);
    }
    std::printf("no box\n");
    return nullptr;
}

void PrintBox(HWND box) {
    std::printf("box|%ls\n", TextOf(box).c_str());
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassOf(child) != L"Button" || TextOf(child).empty()) continue;
        std::printf("button|%ls|%s\n", TextOf(child).c_str(), IsWindowEnabled(child) ? "enabled" : "disabled");
    }
    std::fflush(stdout);
}

// A person clicks only what they see: another program's window (say, its please-wait box) may
// lie over the button for a while.
bool WaitUntilUncovered(HWND button) {
    for (int i = 0; i < kPolls; ++i) {
        RECT r;
        GetWindowRect(button, &r);
        if (WindowFromPoint({(r.left + r.right) / 2, (r.top + r.bottom) / 2}) == button) return true;
        Sleep(100);
    }
    return false;
}

bool ClickButton(const std::wstring& caption) {
    HWND box = WaitForBox();
    if (!box) return false;
    Sleep(500);  // as a person reads before clicking
    PrintBox(box);
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassOf(child) != L"Button" || TextOf(child) != caption) continue;
        SetForegroundWindow(box);
        if (!WaitUntilUncovered(child)) {
            std::printf("button %ls stays covered\n", caption.c_str());
            return false;
        }
        brevant::ClickInTheMiddle(child);
        std::printf("click|%ls\n", caption.c_str());
        std::fflush(stdout);
        // The next step must not find this box again before the click took effect: it closes,
        // gives way to the reopened box, or stands disabled behind a dialog.
        for (int i = 0; i < 30 && IsWindow(box) && IsWindowEnabled(box); ++i) Sleep(100);
        return true;
    }
    std::printf("no button %ls\n", caption.c_str());
    return false;
}

// The file name field of a file dialog: the edit control that has the focus when it opens.
HWND FocusedEditOf(HWND dialog) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    const DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
    if (!GetGUIThreadInfo(thread, &info) || !info.hwndFocus) return nullptr;
    return ClassOf(info.hwndFocus) == L"Edit" ? info.hwndFocus : nullptr;
}

void PressKey(WORD key, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof(INPUT));
}

void TypeText(const std::wstring& text) {
    for (wchar_t letter : text) {
        INPUT keys[2] = {};
        keys[0].type = keys[1].type = INPUT_KEYBOARD;
        keys[0].ki.wScan = keys[1].ki.wScan = letter;
        keys[0].ki.dwFlags = KEYEVENTF_UNICODE;
        keys[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        SendInput(2, keys, sizeof(INPUT));
        Sleep(10);
    }
}

bool PressF1() {
    HWND box = WaitForBox();
    if (!box) return false;
    Sleep(500);
    SetForegroundWindow(box);
    PressKey(VK_F1, true), PressKey(VK_F1, false);
    std::printf("key|F1\n");
    return true;
}

bool AnswerSaveDialog(const std::wstring& path) {
    for (int i = 0; i < kPolls; ++i) {
        HWND dialog = FindWindowW(L"#32770", nullptr);
        HWND field = dialog && IsWindowVisible(dialog) ? FocusedEditOf(dialog) : nullptr;
        if (field) {
            Sleep(500);
            std::printf("dialog|%ls|%ls\n", TextOf(dialog).c_str(), TextOf(field).c_str());
            std::fflush(stdout);
            SetForegroundWindow(dialog);
            // Select the offered name, type the path over it and confirm.
            PressKey(VK_END, true), PressKey(VK_END, false);
            PressKey(VK_SHIFT, true), PressKey(VK_HOME, true), PressKey(VK_HOME, false), PressKey(VK_SHIFT, false);
            TypeText(path);
            Sleep(200);
            PressKey(VK_RETURN, true), PressKey(VK_RETURN, false);
            return true;
        }
        Sleep(100);
    }
    std::printf("no save dialog\n");
    return false;
}

// The assistant form in front once it takes input, with a focused control; null, said in the
// output, when none comes.
HWND WaitForForm() {
    for (int i = 0; i < kPolls; ++i) {
        HWND form = FindWindowW(L"qrxNVAssistantWnd", nullptr);
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        if (form && IsWindowVisible(form) && IsWindowEnabled(form) &&
            GetGUIThreadInfo(GetWindowThreadProcessId(form, nullptr), &info) && info.hwndFocus) {
            return form;
        }
        Sleep(100);
    }
    std::printf("no assistant form\n");
    return nullptr;
}

bool TypeIntoForm(const std::wstring& text) {
    HWND form = WaitForForm();
    if (!form) return false;
    Sleep(300);
    std::printf("form|%ls\n", TextOf(form).c_str());
    SetForegroundWindow(form);
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(L"\\n", start)) != std::wstring::npos; start = end + 2) {
        TypeText(text.substr(start, end - start));
        PressKey(VK_RETURN, true), PressKey(VK_RETURN, false);
        Sleep(100);
    }
    TypeText(text.substr(start));
    Sleep(300);
    return true;
}

bool ContinueForm() {
    HWND form = WaitForForm();
    if (!form) return false;
    HWND continueButton = GetDlgItem(form, 100);
    for (int i = 0; i < 50 && continueButton && !IsWindowEnabled(continueButton); ++i) Sleep(100);
    if (!continueButton || !IsWindowEnabled(continueButton)) {
        std::printf("continue stays disabled|%ls\n", TextOf(form).c_str());
        return false;
    }
    std::printf("next|%ls\n", TextOf(form).c_str());
    std::fflush(stdout);
    SetForegroundWindow(form);
    brevant::ClickInTheMiddle(continueButton);
    for (int i = 0; i < kPolls && IsWindow(form); ++i) Sleep(100);
    return !IsWindow(form);
}

bool ClickIntoForm(const std::wstring& where) {
    HWND form = WaitForForm();
    if (!form) return false;
    POINT point{_wtoi(where.c_str()), _wtoi(where.c_str() + where.find(L',') + 1)};
    ClientToScreen(form, &point);
    SetForegroundWindow(form);
    Sleep(300);
    brevant::ClickAt(point.x, point.y);
    std::printf("click|%ls|%ls\n", TextOf(form).c_str(), where.c_str());
    return true;
}

bool TakeScreenshot(const std::wstring& path) {
    HWND box = WaitForBox();
    if (!box) return false;
    Sleep(700);  // the box has painted itself
    const bool saved = brevant::SaveWindowScreenshot(box, path);
    if (!saved) std::printf("no screenshot\n");
    return saved;
}

bool WaitUntilGone() {
    HWND box = WaitForBox();
    if (!box) return false;
    PrintBox(box);
    for (int i = 0; i < kPolls && IsWindow(box); ++i) Sleep(100);
    if (IsWindow(box)) return false;
    std::printf("gone|by itself\n");
    return true;
}

HWND FindChild(HWND parent, const wchar_t* className) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassOf(child) == className && IsWindowVisible(child)) return child;
        if (HWND inner = FindChild(child, className)) return inner;
    }
    return nullptr;
}

// Memory in the box's process for a control's answer: the control writes only there.
class RemoteBuffer {
public:
    RemoteBuffer(HWND window, std::size_t size) : size_(size) {
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
        if (process_) address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
    }
    ~RemoteBuffer() {
        if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        if (process_) CloseHandle(process_);
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;
    bool Usable() const { return address_ != nullptr; }
    char* At(std::size_t offset) const { return static_cast<char*>(address_) + offset; }
    void Write(std::size_t offset, const void* data, std::size_t size) const {
        WriteProcessMemory(process_, At(offset), data, size, nullptr);
    }
    void Read(std::size_t offset, void* data, std::size_t size) const {
        ReadProcessMemory(process_, At(offset), data, size, nullptr);
    }

private:
    std::size_t size_;
    HANDLE process_ = nullptr;
    void* address_ = nullptr;
};

constexpr std::size_t kTextOffset = 1024, kTextChars = 1024;

// A control's text answer: the item record and its text buffer lie in the box's process.
template <class Item>
std::wstring AskForText(HWND control, UINT message, WPARAM index, Item item, const RemoteBuffer& buffer) {
    item.pszText = reinterpret_cast<wchar_t*>(buffer.At(kTextOffset));
    item.cchTextMax = kTextChars;
    buffer.Write(0, &item, sizeof(item));
    SendMessageW(control, message, index, reinterpret_cast<LPARAM>(buffer.At(0)));
    std::vector<wchar_t> text(kTextChars, L'\0');
    buffer.Read(kTextOffset, text.data(), kTextChars * sizeof(wchar_t));
    text.back() = L'\0';
    return text.data();
}

void PrintTabs(HWND tabs, const RemoteBuffer& buffer) {
    const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    const int current = static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
    for (int i = 0; i < count; ++i) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        const std::wstring name = AskForText(tabs, TCM_GETITEMW, i, item, buffer);
        std::printf("tab|%ls%s\n", name.c_str(), i == current ? "|*" : "");
    }
}

void PrintRows(HWND list, const RemoteBuffer& buffer) {
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const int columns = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 1;
    const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int r = 0; r < rows; ++r) {
        std::wstring line = L"row";
        for (int c = 0; c < std::max(columns, 1); ++c) {
            LVITEMW item{};
            item.iSubItem = c;
            line += L"|" + AskForText(list, LVM_GETITEMTEXTW, r, item, buffer);
        }
        std::printf("%ls\n", line.c_str());
    }
}

bool ReadDetails() {
    HWND box = WaitForBox();
    HWND tabs = box ? FindChild(box, WC_TABCONTROLW) : nullptr;
    if (!tabs) {
        std::printf("no details view\n");
        return false;
    }
    Sleep(500);
    RemoteBuffer buffer(tabs, kTextOffset + kTextChars * sizeof(wchar_t));
    if (!buffer.Usable()) {
        std::printf("the box's memory cannot be reached\n");
        return false;
    }
    PrintTabs(tabs, buffer);
    if (HWND list = FindChild(box, WC_LISTVIEWW)) PrintRows(list, buffer);
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: box_operator STEP...\n");
        return 2;
    }
    const std::wstring saveAs = L"save-as=", screenshot = L"screenshot=";
    for (int i = 1; i < argc; ++i) {
        const std::wstring step = argv[i];
        bool done;
        if (step.rfind(saveAs, 0) == 0) {
            done = AnswerSaveDialog(step.substr(saveAs.size()));
        } else if (step == L"read-details") {
            done = ReadDetails();
        } else if (step == L"key=F1") {
            done = PressF1();
        } else if (step == L"wait-gone") {
            done = WaitUntilGone();
        } else if (step.rfind(L"type=", 0) == 0) {
            done = TypeIntoForm(step.substr(5));
        } else if (step.rfind(L"click=", 0) == 0) {
            done = ClickIntoForm(step.substr(6));
        } else if (step.rfind(L"sleep=", 0) == 0) {
            Sleep(static_cast<DWORD>(_wtoi(step.c_str() + 6)));
            done = true;
        } else if (step == L"next") {
            done = ContinueForm();
        } else if (step.rfind(screenshot, 0) == 0) {
            done = TakeScreenshot(step.substr(screenshot.size()));
        } else {
            done = ClickButton(step);
        }
        std::fflush(stdout);
        if (!done) return 1;
    }
    return 0;
}
