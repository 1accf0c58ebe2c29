/*
 * Routes the crash reporter's messages to a replaceable sink. When no sink is set, they go to a
 * message box whose function is bound late from user32.
 */
#include "base/win32/reporter_message_box.h"

#include <windows.h>

#include <mutex>
#include <utility>

#include "base/win32/system_functions.h"
#include "base/win32/wide_text.h"

namespace brevant::crashreport {

namespace {

using MessageBoxFunction = int(WINAPI*)(HWND, const wchar_t*, const wchar_t*, UINT);

std::mutex sinkLock;
ReporterMessageSink messageSink;

ReporterMessageSink CurrentSink() {
    std::lock_guard guard(sinkLock);
    return messageSink;
}

// user32 is loaded only here: the program must start without it.
void ShowMessageBox(std::u16string_view text) {
    auto messageBox = SystemFunction<MessageBoxFunction>(L"user32.dll", "MessageBoxW");
    // When user32 or its entry cannot be had, the message is dropped silently.
    if (messageBox != nullptr) messageBox(nullptr, ToWide(text).c_str(), L"Quarrex", MB_OK);
}

}  // namespace

void ShowReporterMessage(std::u16string_view text) {
    // The sink is copied under the lock and called after it is released, so a sink may itself call
    // SetReporterMessageSink without deadlock.
    if (ReporterMessageSink sink = CurrentSink()) {
        sink(text);
        return;
    }
    ShowMessageBox(text);
}

ReporterMessageSink SetReporterMessageSink(ReporterMessageSink sink) {
    std::lock_guard guard(sinkLock);
    return std::exchange(messageSink, std::move(sink));
}

}  // namespace brevant::crashreport
