#pragma once
// A topmost window would hide the windows another program or an assistant opens over it: it
// stops being topmost while such a window is shown, and becomes topmost again afterwards.

#include <windows.h>

#include "base/win32/system_functions.h"

namespace brevant::crashreport {

class NotTopmostWhileAlive {
public:
    explicit NotTopmostWhileAlive(HWND window)
        : window_(window && (Gui().GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) ? window : nullptr) {
        if (window_) Gui().SetWindowPos(window_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    ~NotTopmostWhileAlive() {
        if (window_) Gui().SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    NotTopmostWhileAlive(const NotTopmostWhileAlive&) = delete;
    NotTopmostWhileAlive& operator=(const NotTopmostWhileAlive&) = delete;

private:
    HWND window_;
};

}  // namespace brevant::crashreport
