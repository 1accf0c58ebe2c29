// box_operator CAPTION: the person in front of an exception box. Waits (up to two minutes) for
// a box of any program, prints its title and its buttons' captions, and clicks the button with
// the caption as a person does, with the mouse. Exit code 0 when it clicked, 1 without a box
// or without such a button.

#include <windows.h>

#include <cstdio>
#include <string>

#include "../../win/test_windows.h"

namespace {

std::wstring TextOf(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

HWND WaitForBox() {
    for (int i = 0; i < 1200; ++i) {
        HWND box = FindWindowW(L"QuarrexWndClass", nullptr);
        if (box && IsWindowVisible(box)) return box;
        Sleep(100);
    }
    return nullptr;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: box_operator CAPTION\n");
        return 2;
    }
    HWND box = WaitForBox();
    if (!box) {
        std::printf("no box\n");
        return 1;
    }
    Sleep(500);  // as a person reads before clicking
    std::printf("box|%ls\n", TextOf(box).c_str());
    HWND target = nullptr;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[32] = {};
        GetClassNameW(child, name, 32);
        if (std::wstring(name) != L"Button" || TextOf(child).empty()) continue;
        std::printf("button|%ls|%s\n", TextOf(child).c_str(), IsWindowEnabled(child) ? "enabled" : "disabled");
        if (TextOf(child) == argv[1]) target = child;
    }
    std::fflush(stdout);
    if (!target) return 1;
    SetForegroundWindow(box);
    brevant::ClickInTheMiddle(target);
    return 0;
}
