/*
 * Runs the handler lists on the main thread by sending a registered message to that thread's
 * message window. It also posts probes that wake a paused main thread's message loop so it reaches
 * its pause point. A sync call first sends a probe with a 1500 ms timeout, so a main thread that
 * pumps no messages makes the call fail quickly. Only then is the real call sent, with a nearly
 * unbounded timeout.
 */
#include "crashreport/core/win32/sync_call.h"

#include <atomic>

#include "base/win32/system_functions.h"
#include "crashreport/core/win32/dispatch_exception.h"
#include "crashreport/core/win32/message_window.h"
#include "crashreport/core/win32/thread_pausing.h"
#include "crashreport/core/win32/thread_registry.h"

namespace brevant::crashreport {

namespace {

// Reply that proves the message reached this handler; any other answer counts as failure.
constexpr LRESULT kAnswer = 777;
constexpr WPARAM kRealCall = 0;
constexpr WPARAM kProbe = 1;
std::atomic<UINT> syncMessage{0};

LRESULT AnswerSyncCall(WPARAM kind, LPARAM parameters) {
    PausePoint();
    // Probes, and real calls without parameters, only pass the pause point above.
    if (kind == kRealCall && parameters != 0) {
        SetMainThreadFiringHandlers(true);
        ProcessHandlerLists().FireHandlers(*reinterpret_cast<TFireHandlersParams*>(parameters));
        SetMainThreadFiringHandlers(false);
    }
    return kAnswer;
}

}  // namespace

void RegisterSyncCallHandler() {
    if (syncMessage == 0) syncMessage = AddMessageHandler(AnswerSyncCall);
}

void RemoveSyncCallHandler() {
    if (UINT message = syncMessage.exchange(0)) RemoveMessageHandler(message);
}

void PostProbeToMainThread() {
    const User32Functions* user32 = LoadedUser32();
    HWND window = MessageWindowOf(MainThreadId());
    if (user32 && window && syncMessage != 0) user32->PostMessageW(window, syncMessage, kProbe, 0);
}

bool CallHandlersOnMainThread(TFireHandlersParams& params) {
    const User32Functions* user32 = LoadedUser32();
    HWND window = MessageWindowOf(MainThreadId());
    if (user32 == nullptr || window == nullptr || syncMessage == 0) return false;
    DWORD_PTR answer = 0;
    if (!user32->SendMessageTimeoutW(window, syncMessage, kProbe, 0, SMTO_NORMAL, 1500, &answer) || answer != kAnswer)
        return false;
    answer = 0;
    return user32->SendMessageTimeoutW(window, syncMessage, kRealCall, reinterpret_cast<LPARAM>(&params), SMTO_NORMAL,
                                       0x7FFFFFFE, &answer) &&
           answer == kAnswer;
}

}  // namespace brevant::crashreport
