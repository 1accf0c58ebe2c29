/*
 * Runs crash-report work on a thread of its own and returns a BackgroundWork handle that can wait
 * for that thread or raise its priority. Start creates the thread suspended, names it and sets its
 * priority before resuming it. The thread routine then takes ownership of the heap-held job, marks
 * itself as a report-completion thread, runs the job and swallows any exception.
 */
#include "crashreport/core/win32/reporter_thread.h"

#include <windows.h>

#include "crashreport/core/win32/interception.h"
#include "crashreport/core/win32/thread_registry.h"

namespace brevant::crashreport {

namespace {

class CompletionThread final : public BackgroundWork {
public:
    static std::unique_ptr<BackgroundWork> Start(std::function<void()> work) {
        // The job sits on the heap because it must outlive Start. Run takes ownership of it, so it
        // is deleted here only when no thread was made.
        auto* job = new std::function<void()>(std::move(work));
        DWORD id = 0;
        HANDLE thread = CreateThread(nullptr, 0, Run, job, CREATE_SUSPENDED, &id);
        if (!thread) {
            delete job;
            return nullptr;
        }
        AssignThreadName(id, u"-");
        SetThreadPriority(thread, THREAD_PRIORITY_ABOVE_NORMAL);
        ResumeThread(thread);
        return std::unique_ptr<BackgroundWork>(new CompletionThread(thread));
    }
    ~CompletionThread() override { CloseHandle(thread_); }
    bool Wait(std::uint32_t milliseconds) override {
        // True only when the thread ended within the given time; kWaitForever becomes an unbounded
        // wait.
        return WaitForSingleObject(thread_, milliseconds == kWaitForever ? INFINITE : milliseconds) == WAIT_OBJECT_0;
    }
    void Hurry() override { SetThreadPriority(thread_, THREAD_PRIORITY_HIGHEST); }

private:
    explicit CompletionThread(HANDLE thread) : thread_(thread) {}
    static DWORD WINAPI Run(void* parameter) {
        std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(parameter));
        MarkAsReportCompletionThread();
        try {
            (*job)();
        } catch (...) {
            // A report that cannot be completed stays partial.
        }
        return 0;
    }
    HANDLE thread_;
};

}  // namespace

std::unique_ptr<BackgroundWork> StartReporterThread(std::function<void()> work) {
    return CompletionThread::Start(std::move(work));
}

}  // namespace brevant::crashreport
