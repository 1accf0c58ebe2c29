/*
 * Pauses the program's threads cooperatively: no thread is suspended. Instead, each thread blocks
 * on a manual-reset event when it passes a pause point, which is the hooked GetMessage and
 * PeekMessage calls or the sync-call message handler. The main thread waits on its own event at
 * every pause point, while other threads wait only while they are listed as paused.
 * PauseOtherThreads lists the threads that program code created and resets both events; the resume
 * functions set the events again. Each change posts a probe so the main thread's message loop
 * wakes and reaches a pause point.
 */
#include "crashreport/core/win32/thread_pausing.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "base/win32/system_functions.h"
#include "crashreport/core/win32/dispatch_exception.h"
#include "crashreport/core/win32/import_redirection.h"
#include "crashreport/core/win32/sync_call.h"
#include "crashreport/core/win32/thread_registry.h"
#include "symbols/win32/module_symbols.h"

namespace brevant::crashreport {

namespace {

using GetMessageAFunction = decltype(&GetMessageA);
using GetMessageWFunction = decltype(&GetMessageW);
using PeekMessageAFunction = decltype(&PeekMessageA);
using PeekMessageWFunction = decltype(&PeekMessageW);

struct MessageFunctions {
    GetMessageAFunction getA = nullptr;
    GetMessageWFunction getW = nullptr;
    PeekMessageAFunction peekA = nullptr;
    PeekMessageWFunction peekW = nullptr;
};

struct PauseState {
    // Set last, once the lock, events and hooks exist; until then every function that checks it
    // returns at once.
    std::atomic<bool> everUsed{false};
    CRITICAL_SECTION lock;
    std::vector<DWORD> paused;
    HANDLE mainPauseEvent = nullptr;
    HANDLE othersPauseEvent = nullptr;
    MessageFunctions original;
};

PauseState& State() {
    // Allocated and never destroyed, so the state stays usable while the process shuts down.
    static PauseState* state = new PauseState;
    return *state;
}

BOOL WINAPI GetMessageAHook(LPMSG message, HWND window, UINT first, UINT last) {
    PausePoint();
    return State().original.getA(message, window, first, last);
}
BOOL WINAPI GetMessageWHook(LPMSG message, HWND window, UINT first, UINT last) {
    PausePoint();
    return State().original.getW(message, window, first, last);
}
BOOL WINAPI PeekMessageAHook(LPMSG message, HWND window, UINT first, UINT last, UINT remove) {
    PausePoint();
    return State().original.peekA(message, window, first, last, remove);
}
BOOL WINAPI PeekMessageWHook(LPMSG message, HWND window, UINT first, UINT last, UINT remove) {
    PausePoint();
    return State().original.peekW(message, window, first, last, remove);
}

void RedirectMessageFunctions(const MessageFunctions& original, bool install) {
    SetImportRedirection(original.getA, &GetMessageAHook, install);
    SetImportRedirection(original.getW, &GetMessageWHook, install);
    SetImportRedirection(original.peekA, &PeekMessageAHook, install);
    SetImportRedirection(original.peekW, &PeekMessageWHook, install);
}

// On the first pause of the process: the lock, the events and the pause points.
void PrepareFirstPause(PauseState& state) {
    static std::once_flag prepared;
    std::call_once(prepared, [&] {
        InitializeCriticalSection(&state.lock);
        // Manual-reset and initially signaled, so pause points let every thread through until a
        // pause resets them.
        state.mainPauseEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        state.othersPauseEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        MessageFunctions& original = state.original;
        original.getA = SystemFunction<GetMessageAFunction>(L"user32.dll", "GetMessageA", SystemLibraryUse::IfLoaded);
        original.getW = SystemFunction<GetMessageWFunction>(L"user32.dll", "GetMessageW", SystemLibraryUse::IfLoaded);
        original.peekA =
            SystemFunction<PeekMessageAFunction>(L"user32.dll", "PeekMessageA", SystemLibraryUse::IfLoaded);
        original.peekW =
            SystemFunction<PeekMessageWFunction>(L"user32.dll", "PeekMessageW", SystemLibraryUse::IfLoaded);
        RedirectMessageFunctions(original, true);
        state.everUsed = true;
    });
}

// Threads that the program's own code created: their creator lies in a module that
// carries a symbol store.
bool CreatedByProgram(DWORD threadId) {
    const ThreadDescription description = DescribeThread(threadId, true);
    // Threads with no recorded creator are never paused.
    if (description.creatorAddress == nullptr) return false;
    const void* module = symbols::ModuleOfAddress(reinterpret_cast<std::uintptr_t>(description.creatorAddress));
    return module && symbols::ModuleHasSymbols(module);
}

bool IsPaused(PauseState& state, DWORD threadId) {
    EnterCriticalSection(&state.lock);
    // The lock guards the list against PauseOtherThreads replacing it at the same time.
    const bool paused = std::find(state.paused.begin(), state.paused.end(), threadId) != state.paused.end();
    LeaveCriticalSection(&state.lock);
    return paused;
}

}  // namespace

void PauseOtherThreads() {
    PauseState& state = State();
    PrepareFirstPause(state);
    std::vector<DWORD> marked;
    const DWORD self = GetCurrentThreadId(), main = MainThreadId();
    for (DWORD id : ListProcessThreads()) {
        // The calling, main and handling threads are never listed; the main thread is held by its
        // own event instead.
        if (id == self || id == main || id == HandlingThreadId()) continue;
        if (CreatedByProgram(id)) marked.push_back(id);
    }
    EnterCriticalSection(&state.lock);
    // The new list replaces any earlier one rather than adding to it.
    state.paused = std::move(marked);
    ResetEvent(state.mainPauseEvent);
    ResetEvent(state.othersPauseEvent);
    LeaveCriticalSection(&state.lock);
    PostProbeToMainThread();
}

void ResumeOtherThreads() {
    PauseState& state = State();
    if (!state.everUsed) return;
    EnterCriticalSection(&state.lock);
    state.paused.clear();
    SetEvent(state.mainPauseEvent);
    SetEvent(state.othersPauseEvent);
    LeaveCriticalSection(&state.lock);
    PostProbeToMainThread();
}

void PausePoint() {
    PauseState& state = State();
    if (!state.everUsed) return;
    // Saved and restored so the waits below leave the thread's last error as it was.
    const DWORD lastError = GetLastError();
    const DWORD self = GetCurrentThreadId();
    // Example: with mainPauseEvent reset, the main thread blocks here until ResumeMainThread,
    // ResumeOtherThreads or ReleasePausedThreads sets it. A thread not in the list passes straight
    // through.
    if (self == MainThreadId())
        WaitForSingleObject(state.mainPauseEvent, INFINITE);
    else if (IsPaused(state, self))
        WaitForSingleObject(state.othersPauseEvent, INFINITE);
    SetLastError(lastError);
}

bool ResumeMainThread() {
    PauseState& state = State();
    // False when pausing was never set up or the main thread is not held, which a zero-timeout
    // wait checks. True when this call released it.
    if (!state.everUsed || WaitForSingleObject(state.mainPauseEvent, 0) == WAIT_OBJECT_0) return false;
    SetEvent(state.mainPauseEvent);
    return true;
}

void SuspendMainThread() {
    PauseState& state = State();
    if (!state.everUsed) return;
    ResetEvent(state.mainPauseEvent);
    PostProbeToMainThread();
}

void ReleasePausedThreads() {
    PauseState& state = State();
    if (!state.everUsed) return;
    // The message hooks are removed before both events open, so released threads pass no further
    // hooked pause points.
    RedirectMessageFunctions(state.original, false);
    SetEvent(state.mainPauseEvent);
    SetEvent(state.othersPauseEvent);
}

}  // namespace brevant::crashreport
