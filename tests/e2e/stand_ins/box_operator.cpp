// box_operator STEP...: the person in front of an exception box. Each step waits (up to two
// minutes) for what it needs and does what a person does, with the mouse and the keyboard:
//   CAPTION          click the button with the caption in the box, once the box takes input;
//   save-as=PATH     answer the save dialog: type the file's path over the offered name, Enter;
//   screenshot=PATH  write a PNG picture of the box, once it takes input;
//   wait-gone        touch nothing until the box closes by itself ("gone|by itself").
// Before each click it prints the box's title and its buttons ("button|caption|enabled"), and
// then "click|caption".
// Exit code 0 when every step was done, 1 when one could not be.

#include <windows.h>

#include <cstdio>
#include <string>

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

// The box once it is visible and takes input (a dialog in front of it disables it).
HWND WaitForBox() {
    for (int i = 0; i < kPolls; ++i) {
        HWND box = FindWindowW(L"QuarrexWndClass", nullptr);
        if (box && IsWindowVisible(box) && IsWindowEnabled(box)) return box;
        Sleep(100);
    }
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

bool ClickButton(const std::wstring& caption) {
    HWND box = WaitForBox();
    if (!box) {
        std::printf("no box\n");
        return false;
    }
    Sleep(500);  // as a person reads before clicking
    PrintBox(box);
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassOf(child) != L"Button" || TextOf(child) != caption) continue;
        SetForegroundWindow(box);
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

bool TakeScreenshot(const std::wstring& path) {
    HWND box = WaitForBox();
    if (!box) {
        std::printf("no box\n");
        return false;
    }
    Sleep(700);  // the box has painted itself
    const bool saved = brevant::SaveWindowScreenshot(box, path);
    if (!saved) std::printf("no screenshot\n");
    return saved;
}

bool WaitUntilGone() {
    HWND box = WaitForBox();
    if (!box) {
        std::printf("no box\n");
        return false;
    }
    PrintBox(box);
    for (int i = 0; i < kPolls && IsWindow(box); ++i) Sleep(100);
    if (IsWindow(box)) return false;
    std::printf("gone|by itself\n");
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
        } else if (step == L"wait-gone") {
            done = WaitUntilGone();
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
