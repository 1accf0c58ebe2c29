/*
 * Puts UTF-16 text on the clipboard as CF_UNICODETEXT, in movable global memory that the clipboard
 * owns once SetClipboardData succeeds.
 */
#include "crashreport/delivery/win32/clipboard_text.h"

#include <cstring>

#include "base/win32/system_functions.h"

namespace brevant::crashreport {

bool PutOnClipboard(const std::u16string& text) {
    const GuiFunctions& gui = Gui();
    if (!gui.OpenClipboard(nullptr)) return false;
    gui.EmptyClipboard();
    bool done = false;
    // The size counts the terminating zero; "ab" gives (2 + 1) * 2 = 6 bytes.
    const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* target = GlobalLock(memory)) {
            std::memcpy(target, text.c_str(), bytes);
            GlobalUnlock(memory);
            done = gui.SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        }
        // Memory is freed here only when it was not handed over, because after a successful
        // SetClipboardData the clipboard owns it.
        if (!done) GlobalFree(memory);
    }
    gui.CloseClipboard();
    return done;
}

}  // namespace brevant::crashreport
