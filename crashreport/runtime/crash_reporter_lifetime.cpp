// The crash reporter's start before the program's own code and its stop after it. This file
// is linked into every program that carries the crash reporter (not taken from a library), so
// that the start needs no call in the program.
#include <windows.h>

#include "base/win32/system_functions.h"
#include "crashreport/core/handler_lists.h"
#include "crashreport/core/win32/dispatch_exception.h"
#include "crashreport/core/win32/emergency_reserve.h"
#include "crashreport/core/win32/freeze_watch.h"
#include "crashreport/core/win32/interception.h"
#include "crashreport/core/win32/request_processing.h"
#include "crashreport/delivery/win32/reporter_temp_folder.h"
#include "crashreport/runtime/process_context.h"
#include "crashreport/settings/win32/settings_lookup.h"
#include "crashreport/core/win32/sync_call.h"
#include "crashreport/core/win32/thread_hooks.h"
#include "crashreport/core/win32/thread_pausing.h"
#include "crashreport/core/win32/thread_registry.h"
#include "crashreport/crash_reporter.h"
#include "crashreport/delivery/win32/reporter_temp_folder.h"
#include "crashreport/report/win32/system_lists.h"
#include "crashreport/runtime/crash_reporter_lifetime.h"
#include "crashreport/runtime/win32_delivery_platform.h"
#include "crashreport/runtime/win32_handling_platform.h"
#include "crashreport/runtime/win32_report_platform.h"
#include "crashreport/settings/win32/settings_lookup.h"
#include "symbols/win32/module_calibration.h"

namespace brevant::crashreport {

namespace {

// Moves from inactive to attached to active as StartCrashReporter gets further, and to stopped
// once StopCrashReporter has run. It stays inactive when the settings are missing or invalid or
// the thread registry cannot attach.
CrashReporterState state = CrashReporterState::inactive;
// Read by ProgramStartCounter; it stays zero if the start throws before this is filled.
LARGE_INTEGER startCounter{};

}  // namespace

void StartCrashReporter() {
    try {
        // The temporary folder is cleared and a restarted instance taken over before the settings
        // are read, so even a start that ends on invalid settings does both.
        DeleteReporterTempFolder();
        TakeOverFromRestartedInstance();
        QueryPerformanceCounter(&startCounter);
        RefPtr<CrashSettings> settings = SettingsForModule(CrashReporterModule());
        const auto own = static_cast<HMODULE>(CrashReporterModule());
        // The executable's header is always calibrated, flagged as the reporter's own when the
        // reporter lives in the executable. A reporter in a separate module has its own header
        // calibrated as well.
        CalibrateModuleHeader(GetModuleHandleW(nullptr), GetModuleHandleW(nullptr) == own);
        if (own != GetModuleHandleW(nullptr)) CalibrateModuleHeader(own, true);
        if (!settings || !settings->IsValid()) {
            MainThreadId();
            return;
        }
        CrashSettings::SetMainSettings(settings);
        // In the attached state the registry is on but nothing is intercepted. A disabled reporter
        // stops here, and StopCrashReporter then only detaches the registry.
        if (!AttachThreadRegistry()) return;
        state = CrashReporterState::attached;
        if (!settings->Enabled()) return;
        InstallInterception();
        InstallHandlingContext(ProcessHandlingContext());
        // These three names must match the ones StopCrashReporter removes.
        AddReportPlugin(u"hardware", u"list of installed hardware", ListInstalledHardware, true);
        AddReportPlugin(u"processes", u"list of running processes", ListRunningProcesses, true);
        AddReportPlugin(u"modules", u"list of loaded modules", ListLoadedModules, true);
        StartHandlingThread();
        // The sync call handler is registered only when LoadedUser32 holds.
        if (LoadedUser32()) RegisterSyncCallHandler();
        InstallThreadHooks();
        if (settings->CheckForFreeze()) StartFreezeWatch(settings->FreezeTimeout());
        TakeEmergencyReserve();
        // Set only after every step above has run.
        state = CrashReporterState::active;
    } catch (...) {
        // The program runs without the crash reporter rather than not at all.
    }
}

void StopCrashReporter() {
    try {
        // Only a fully started reporter has interception, hooks, the handling thread and plug-ins
        // to undo.
        if (state == CrashReporterState::active) {
            RemoveInterception();
            StopFreezeWatch();
            RemoveThreadHooks();
            RemoveSyncCallHandler();
            StopHandlingThread();
            for (const char16_t* plugin : {u"hardware", u"processes", u"modules"}) RemoveReportPlugin(plugin);
        }
        if (state != CrashReporterState::inactive) DetachThreadRegistry();
        // These run in every state, inactive included.
        ReleasePausedThreads();
        ReleaseEmergencyReserve();
        CrashSettings::SetMainSettings(nullptr);
    } catch (...) {
    }
    // Set even when a step above throws.
    state = CrashReporterState::stopped;
}

CrashReporterState CurrentCrashReporterState() {
    return state;
}

std::int64_t ProgramStartCounter() {
    return startCounter.QuadPart;
}

namespace {

// Initialised before every object of the program and destroyed after all of them.
struct CrashReporterLifetime {
    CrashReporterLifetime() { StartCrashReporter(); }
    ~CrashReporterLifetime() { StopCrashReporter(); }
};
// 101 is the first priority GCC leaves to programs, because lower numbers are reserved.
CrashReporterLifetime lifetime __attribute__((init_priority(101)));

}  // namespace

}  // namespace brevant::crashreport
