// The public header's functions: handlers over the process's handler lists, report plug-ins,
// a report of the running process and the main settings. Thread names are the thread
// registry's own.
#include "crashreport/core/handler_lists.h"
#include "crashreport/core/win32/exception_objects.h"
#include "crashreport/settings/win32/settings_lookup.h"
#include "crashreport/settings/win32/win32_settings_host.h"
#include "crashreport/crash_reporter.h"
#include "crashreport/report/report_plugins.h"
#include "crashreport/runtime/crash_reporter_lifetime.h"
#include "crashreport/runtime/process_context.h"

namespace brevant::crashreport {

namespace {

// Handlers are told apart by their code address alone, because the second part of the identity is
// always null here. Registering and unregistering the same function therefore use the same
// identity.
HandlerLists::Identity ProcedureIdentity(const void* code) {
    return {code, nullptr};
}

template <typename Procedure>
const void* CodeOf(Procedure procedure) {
    return reinterpret_cast<const void*>(procedure);
}

}  // namespace

void RegisterExceptionHandler(ExceptionHandler handler, TSyncType sync, TExceptPhase phase) {
    // A null handler is not registered.
    if (!handler) return;
    ProcessHandlerLists().Register(
        HandlerEvent::exception, ProcedureIdentity(CodeOf(handler)),
        [handler](TExceptAction, ICrashException* exc, bool& handled) { handler(exc, handled); }, sync, phase);
}

void UnregisterExceptionHandler(ExceptionHandler handler) {
    ProcessHandlerLists().Unregister(HandlerEvent::exception, ProcedureIdentity(CodeOf(handler)));
}

void RegisterExceptActionHandler(ExceptActionHandler handler, TSyncType sync) {
    if (!handler) return;
    // Action handlers already have the list's shape and are stored as they are, always in the
    // not-handled-yet phase.
    ProcessHandlerLists().Register(HandlerEvent::action, ProcedureIdentity(CodeOf(handler)), handler, sync,
                                   TExceptPhase::epNotHandledYet);
}

void UnregisterExceptActionHandler(ExceptActionHandler handler) {
    ProcessHandlerLists().Unregister(HandlerEvent::action, ProcedureIdentity(CodeOf(handler)));
}

void RegisterHiddenExceptionHandler(ExceptionHandler handler, TSyncType sync) {
    if (!handler) return;
    ProcessHandlerLists().Register(
        HandlerEvent::hidden, ProcedureIdentity(CodeOf(handler)),
        [handler](TExceptAction, ICrashException* exc, bool& handled) { handler(exc, handled); }, sync,
        TExceptPhase::epNotHandledYet);
}

void UnregisterHiddenExceptionHandler(ExceptionHandler handler) {
    ProcessHandlerLists().Unregister(HandlerEvent::hidden, ProcedureIdentity(CodeOf(handler)));
}

void AddReportPlugin(std::u16string_view name, std::u16string_view description, TBugReportPluginA callback,
                     bool isSection) {
    // Each overload fills only the member named for its callback type.
    RegisterReportPlugin(name, description, {.a = callback}, isSection);
}

void AddReportPlugin(std::u16string_view name, std::u16string_view description, TBugReportPluginW callback,
                     bool isSection) {
    RegisterReportPlugin(name, description, {.w = callback}, isSection);
}

void AddReportPlugin(std::u16string_view name, std::u16string_view description, TBugReportPluginExA callback,
                     bool isSection) {
    RegisterReportPlugin(name, description, {.exA = callback}, isSection);
}

void AddReportPlugin(std::u16string_view name, std::u16string_view description, TBugReportPluginExW callback,
                     bool isSection) {
    RegisterReportPlugin(name, description, {.exW = callback}, isSection);
}

void RemoveReportPlugin(std::u16string_view name) {
    UnregisterReportPlugin(name);
}

std::u16string CurrentStateReport() {
    try {
        // Reports are made only once the crash reporter runs (or ran) in this process.
        const CrashReporterState state = CurrentCrashReporterState();
        if (state == CrashReporterState::inactive || state == CrashReporterState::attached) return {};
        // The settings are the ones found for the calling module; missing or invalid settings give
        // no report.
        RefPtr<CrashSettings> settings = SettingsForCaller();
        if (!settings || !settings->IsValid()) return {};
        CrashExceptionFacts facts;
        // The report is made as for a frozen program that may continue, with the calling thread as
        // the crashed one, every thread listed and no please wait box.
        facts.type = TExceptType::etFrozen;
        facts.canContinue = true;
        facts.crashedThreadId = GetCurrentThreadId();
        RefPtr<CrashException> exc =
            NewException(ProcessHandlingContext(), ProcessSettingsHost(), settings->Module(), std::move(facts));
        exc->SetShowPleaseWaitBox(false);
        exc->SetListThreads(true);
        return exc->GetBugReport();
    } catch (...) {
        return {};
    }
}

ICrashModuleSettings* MainSettings() {
    // After StopCrashReporter has set the main settings to null, this returns null.
    return CrashSettings::MainSettings().get();
}

}  // namespace brevant::crashreport
