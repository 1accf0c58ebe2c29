/*
 * Gives each thread one hidden popup window, with a window class registered for that thread alone,
 * to which code on the thread attaches callbacks under freshly numbered messages. One process-wide
 * list, guarded by one mutex, holds each thread's window, class and message-to-callback map. The
 * window procedure finds the callback in the calling thread's record and otherwise falls back to
 * default processing. The window is made on first need, by CurrentThreadMessageWindow or
 * AddMessageHandler. CloseCurrentThreadMessageWindow takes the record out before destroying the
 * window and unregistering its class.
 */
#include "crashreport/core/win32/message_window.h"

#include <map>
#include <mutex>
#include <vector>

#include "base/number_text.h"
#include "base/win32/system_functions.h"
#include "base/win32/wide_text.h"

namespace brevant::crashreport {

namespace {

struct WindowRecord {
    DWORD threadId;
    HWND window;
    ATOM atom;
    std::wstring className;
    std::map<UINT, MessageCallback> handlers;
};

struct WindowList {
    std::mutex lock;
    std::vector<WindowRecord> windows;
    // Shared by all threads, so every message number handed out is unique across windows; it only
    // grows, and removed numbers are not reused.
    UINT nextMessage = WM_APP + 0x100;
};

WindowList& Windows() {
    // Allocated once and never freed, so the list stays usable during static destruction.
    static WindowList* list = new WindowList;
    return *list;
}

// The caller must hold the list's lock.
WindowRecord* RecordOf(DWORD threadId) {
    for (WindowRecord& record : Windows().windows)
        if (record.threadId == threadId) return &record;
    return nullptr;
}

LRESULT CALLBACK MessageWindowProcedure(HWND window, UINT message, WPARAM first, LPARAM second) {
    // The callback is copied under the lock and called after it is released, so a callback may add
    // or remove handlers without relocking the non-recursive mutex.
    MessageCallback callback;
    {
        std::lock_guard guard(Windows().lock);
        if (WindowRecord* record = RecordOf(GetCurrentThreadId())) {
            auto found = record->handlers.find(message);
            if (found != record->handlers.end()) callback = found->second;
        }
    }
    if (callback) return callback(first, second);
    return LoadedUser32()->DefWindowProcW(window, message, first, second);
}

// A class of its own per thread and copy of this code, so two modules never share one.
std::wstring ClassNameFor(DWORD threadId) {
    return ToWide(u"qrxToolsMsgHandlerWindow" + DollarHex(threadId) +
                  DollarHex(reinterpret_cast<std::uintptr_t>(&MessageWindowProcedure)));
}

}  // namespace

HWND CurrentThreadMessageWindow() {
    const DWORD threadId = GetCurrentThreadId();
    {
        std::lock_guard guard(Windows().lock);
        if (WindowRecord* record = RecordOf(threadId)) return record->window;
    }
    // Without user32 there is no window, and nullptr is returned.
    const User32Functions* user32 = LoadedUser32();
    if (user32 == nullptr) return nullptr;
    std::wstring className = ClassNameFor(threadId);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = MessageWindowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className.c_str();
    ATOM atom = user32->RegisterClassW(&windowClass);
    if (atom == 0) return nullptr;
    HWND window = user32->CreateWindowExW(WS_EX_TOOLWINDOW, className.c_str(), L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                          nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) {
        // The class is unregistered so that a later call can register it again.
        user32->UnregisterClassW(className.c_str(), windowClass.hInstance);
        return nullptr;
    }
    // Only this thread adds a record under its own id, so none can have appeared while the lock
    // was released.
    std::lock_guard guard(Windows().lock);
    Windows().windows.push_back({threadId, window, atom, className, {}});
    return window;
}

HWND MessageWindowOf(DWORD threadId) {
    std::lock_guard guard(Windows().lock);
    WindowRecord* record = RecordOf(threadId);
    return record ? record->window : nullptr;
}

UINT AddMessageHandler(MessageCallback callback) {
    // Makes sure this thread has a record, so the lookup below finds one.
    if (CurrentThreadMessageWindow() == nullptr) return 0;
    std::lock_guard guard(Windows().lock);
    WindowRecord* record = RecordOf(GetCurrentThreadId());
    // The first handler gets WM_APP + 0x100, that is 0x8100, and the next 0x8101.
    UINT message = Windows().nextMessage++;
    record->handlers[message] = std::move(callback);
    return message;
}

void RemoveMessageHandler(UINT message) {
    std::lock_guard guard(Windows().lock);
    // Numbers are unique, so erasing from every record removes at most one handler.
    for (WindowRecord& record : Windows().windows) record.handlers.erase(message);
}

void CloseCurrentThreadMessageWindow() {
    WindowRecord closing;
    {
        std::lock_guard guard(Windows().lock);
        auto& windows = Windows().windows;
        for (auto it = windows.begin(); it != windows.end(); ++it) {
            if (it->threadId == GetCurrentThreadId()) {
                // The record is moved out under the lock; DestroyWindow runs after the lock is
                // released, since the messages it sends reach the window procedure, which takes
                // the lock.
                closing = std::move(*it);
                windows.erase(it);
                break;
            }
        }
    }
    const User32Functions* user32 = LoadedUser32();
    if (closing.window && user32) {
        user32->DestroyWindow(closing.window);
        user32->UnregisterClassW(closing.className.c_str(), GetModuleHandleW(nullptr));
    }
}

}  // namespace brevant::crashreport
