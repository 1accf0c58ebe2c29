/*
 * Gives exception handling its Windows process services: the clock, the temporary folder, pausing
 * and resuming other threads, the freeze watch, screenshots, starting the report, calls on the
 * main thread, showing the exception, assistants, waiting for sending, and ending or restarting
 * the process. Most methods forward to one Windows function. The single object is made on first
 * use and holds no state.
 */
#include "crashreport/runtime/win32_handling_platform.h"

#include <windows.h>

#include "base/pe_image.h"
#include "base/win32/loaded_image.h"
#include "crashreport/core/handler_lists.h"
#include "crashreport/core/report_delivery.h"
#include "crashreport/core/win32/freeze_watch.h"
#include "crashreport/core/win32/request_processing.h"
#include "crashreport/core/win32/sync_call.h"
#include "crashreport/core/win32/thread_pausing.h"
#include "crashreport/delivery/win32/reporter_temp_folder.h"
#include "crashreport/runtime/assistant_running.h"
#include "crashreport/runtime/exception_presentation.h"
#include "crashreport/runtime/process_context.h"
#include "crashreport/ui/win32/exception_box.h"

namespace brevant::crashreport {

namespace {

std::int64_t SecondsSince1601() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // FILETIME counts 100 ns intervals since 1601, so dividing by 10,000,000 gives whole seconds;
    // for example, 132,000,000,000,000,000 becomes 13,200,000,000.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime) /
                                     10'000'000);
}

// A header that cannot be read counts as that of a windowed program.
bool ExecutableIsConsoleProgram() {
    // The header is read from the executable's image as mapped in memory, and only the console
    // subsystem counts as a console program.
    const LoadedImageBytes bytes(GetModuleHandleW(nullptr));
    const auto image = PeImage::Open(bytes, PeLayout::mapped);
    return image && image->Headers().subsystem == pe::kSubsystemWindowsCui;
}

class Win32HandlingPlatform final : public HandlingPlatform {
public:
    std::int64_t Now() override { return SecondsSince1601(); }
    void DeleteTemporaryFolder() override { DeleteReporterTempFolder(); }
    // This platform always acts for the whole process.
    bool HasProcessWideRole() override { return true; }
    void PauseOtherThreads() override { crashreport::PauseOtherThreads(); }
    void ResumeOtherThreads() override { crashreport::ResumeOtherThreads(); }
    void ResetFreezeWatch() override { crashreport::ResetFreezeWatch(); }
    void CaptureScreenShot(CrashException& exc) override { exc.ScreenShot(); }
    // The report is made in a thread of its own while the handling goes on to the box.
    void StartBugReport(CrashException& exc) override {
        if (BugReport* report = exc.Report()) report->StartInBackground();
    }
    bool CallOnMainThread(TFireHandlersParams& params, bool resumeMainThread) override {
        // The main thread is resumed only when asked and when ResumeMainThread succeeds, and it is
        // suspended again only in that case, so a thread that was already running stays running.
        const bool released = resumeMainThread && ResumeMainThread();
        const bool answered = CallHandlersOnMainThread(params);
        if (released) SuspendMainThread();
        return answered;
    }
    bool Show(CrashException& exc) override {
        // The console test reads the executable's header again on each call.
        return PresentException(ProcessHandlingContext(), exc, IsConsoleProgram());
    }
    void CloseBox(void* boxWindow) override { CloseExceptionBox(static_cast<HWND>(boxWindow)); }
    AssistantOutcome RunAssistant(const BuiltAssistant& assistant, CrashException& exc, void* parent) override {
        return RunAssistantWindows(assistant, exc, static_cast<HWND>(parent));
    }
    void FinishHandling(CrashException& exc, bool waitForSend) override {
        // Without waitForSend nothing is done here.
        if (waitForSend) exc.WaitForSendThread();
    }
    void TerminateWithExitCode() override { crashreport::TerminateWithExitCode(); }
    void RestartProcess() override { crashreport::RestartProcess(nullptr); }
    bool IsConsoleProgram() override { return ExecutableIsConsoleProgram(); }
};

}  // namespace

HandlingPlatform& ProcessHandlingPlatform() {
    static Win32HandlingPlatform platform;
    return platform;
}

}  // namespace brevant::crashreport
