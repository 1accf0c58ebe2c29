/*
 * Runs a high-priority watch thread that posts a question message to the main thread's message
 * window each detector interval and counts the rounds that get no answer. AnswerQuestion is
 * registered as that message's handler and runs on the main thread. It posts WM_NULL with kAnswer
 * in both parameters, either to the watch thread's queue or to a handed-over freeze box. After
 * each wait Watching drains its queue and feeds FreezeDetector, and when the detector declares a
 * freeze, ReportFreeze dispatches an etFrozen exception for the main thread. Pauses, reset
 * requests and the handed box are atomics set from other threads. The registry owner mutex lets
 * only one module watch.
 */
#include "crashreport/core/win32/freeze_watch.h"

#include <atomic>

#include "base/win32/system_functions.h"
#include "crashreport/core/freeze_detector.h"
#include "crashreport/core/win32/dispatch_exception.h"
#include "crashreport/core/win32/message_window.h"
#include "crashreport/core/win32/thread_registry.h"

namespace brevant::crashreport {

namespace {

// The value is carried in both parameters so that a stray WM_NULL is not taken for an answer.
constexpr LPARAM kAnswer = 777;
constexpr DWORD kStopWaitMs = 500;

struct Watch {
    HANDLE thread = nullptr;
    DWORD threadId = 0;
    HANDLE stop = nullptr;
    UINT question = 0;  // the message the main thread's window answers
    DWORD timeoutMs = 0;
    std::atomic<long> pauses{0};
    std::atomic<bool> resetRequested{false};
    std::atomic<HWND> frozenBox{nullptr};  // handed over by the box of a freeze report
};
Watch watch;

// On the main thread: the answer goes back to the watch's own queue, or closes the box of a
// freeze report.
LRESULT AnswerQuestion(WPARAM, LPARAM) {
    const User32Functions* user32 = LoadedUser32();
    if (!user32) return 0;
    // The exchange empties the slot, so only the first answer goes to the box and later ones
    // return to the watch thread.
    if (HWND box = watch.frozenBox.exchange(nullptr))
        user32->PostMessageW(box, WM_NULL, kAnswer, kAnswer);
    else
        user32->PostThreadMessageW(watch.threadId, WM_NULL, kAnswer, kAnswer);
    return 0;
}

bool DrainAnswers(const User32Functions& user32) {
    bool answered = false;
    MSG message;
    while (user32.PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        answered = answered || (message.message == WM_NULL && message.wParam == kAnswer && message.lParam == kAnswer);
    return answered;
}

void ReportFreeze() {
    DispatchArguments arguments;
    arguments.type = TExceptType::etFrozen;
    arguments.source = TExceptSource::esAntiFreezeCheck;
    arguments.canContinue = true;
    // The report is about the main thread even though it is dispatched from the watch thread.
    arguments.threadId = MainThreadId();
    DispatchException(arguments);
}

void Watching(const User32Functions& user32) {
    MSG message;
    // A PM_NOREMOVE peek makes the system create this thread's queue, so PostThreadMessageW from
    // AnswerQuestion has somewhere to land.
    user32.PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the watch's own queue
    FreezeDetector detector(watch.timeoutMs);
    while (WaitForSingleObject(watch.stop, 0) == WAIT_TIMEOUT) {
        if (watch.resetRequested.exchange(false)) detector.Reset();
        HWND mainWindow = MessageWindowOf(MainThreadId());
        if (mainWindow && watch.frozenBox.load()) {
            // Only the box waits for the answer: nothing is counted.
            user32.PostMessageW(mainWindow, watch.question, 0, 0);
            if (WaitForSingleObject(watch.stop, detector.IntervalMs()) != WAIT_TIMEOUT) break;
            DrainAnswers(user32);
            continue;
        }
        // While paused, or with no message window, the watch sleeps one interval without asking.
        if (watch.pauses > 0 || mainWindow == nullptr) {
            WaitForSingleObject(watch.stop, detector.IntervalMs());
            continue;
        }
        user32.PostMessageW(mainWindow, watch.question, 0, 0);
        // Setting the stop event ends the wait at once instead of after a full interval.
        if (WaitForSingleObject(watch.stop, detector.IntervalMs()) != WAIT_TIMEOUT) break;
        // A pause that began during the wait counts as an answer, so time spent handling an
        // exception is not counted as unanswered.
        if (DrainAnswers(user32) || watch.pauses > 0) {
            detector.Answered();
        } else if (detector.Unanswered()) {
            ReportFreeze();
            // Answers that arrived while the report was handled are discarded and do not count for
            // the next round.
            DrainAnswers(user32);
        }
    }
}

DWORD WINAPI WatchThreadProcedure(void*) {
    HANDLE owner = RegistryOwnerMutex();
    const DWORD held = owner ? WaitForSingleObject(owner, 0) : WAIT_FAILED;
    // WAIT_ABANDONED also grants ownership, from an owner that ended without releasing it. A null
    // mutex gives WAIT_FAILED and no watch.
    if (held != WAIT_OBJECT_0 && held != WAIT_ABANDONED) return 0;  // another module watches
    if (const User32Functions* user32 = LoadedUser32()) Watching(*user32);
    // Mutex ownership belongs to a thread, so the release happens on the thread that acquired it.
    ReleaseMutex(owner);
    return 0;
}

}  // namespace

void StartFreezeWatch(int timeoutMs) {
    if (watch.thread || timeoutMs <= 0 || LoadedUser32() == nullptr) return;
    watch.question = AddMessageHandler(AnswerQuestion);
    if (watch.question == 0) return;
    watch.timeoutMs = static_cast<DWORD>(timeoutMs);
    watch.stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The thread is created suspended so that its priority and name are set before it runs.
    watch.thread = CreateThread(nullptr, 0, WatchThreadProcedure, nullptr, CREATE_SUSPENDED, &watch.threadId);
    if (watch.thread == nullptr) {
        RemoveMessageHandler(watch.question);
        CloseHandle(watch.stop);
        watch.stop = nullptr;
        return;
    }
    SetThreadPriority(watch.thread, THREAD_PRIORITY_HIGHEST);
    AssignThreadName(watch.threadId, u"Quarrex - AntiFreezeThread");
    ResumeThread(watch.thread);
}

void StopFreezeWatch() {
    if (!watch.thread) return;
    SetEvent(watch.stop);
    // A thread that has not left its loop within kStopWaitMs is terminated.
    if (WaitForSingleObject(watch.thread, kStopWaitMs) == WAIT_TIMEOUT) TerminateThread(watch.thread, 0);
    RemoveMessageHandler(watch.question);
    PutThreadInfo(watch.threadId, nullptr, nullptr, 0, nullptr, nullptr);
    CloseHandle(watch.thread);
    CloseHandle(watch.stop);
    watch.thread = watch.stop = nullptr;
    watch.threadId = 0;
}

void PauseFreezeWatch() {
    // Pauses are a count, so each Pause needs its matching Resume or the watch stays paused.
    ++watch.pauses;
}

void ResumeFreezeWatch() {
    --watch.pauses;
}

void ResetFreezeWatch() {
    watch.resetRequested = true;
}

DWORD FreezeWatchThreadId() {
    return watch.threadId;
}

void HandFrozenBoxToFreezeWatch(HWND box) {
    if (watch.thread) watch.frozenBox = box;
}

void TakeBackFrozenBox(HWND box) {
    // The slot is cleared only if it still holds this box, so a box already answered or replaced
    // leaves it alone.
    watch.frozenBox.compare_exchange_strong(box, nullptr);
}

}  // namespace brevant::crashreport
