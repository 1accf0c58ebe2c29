#pragma once
// The crash reporter as a program that carries it sees it. Linking it in (the CMake function
// brevant_add_crash_reporting_program) is enough: it starts before the program's own code and
// reports every exception that escapes any thread. This header is for programs that want to
// take part: handlers that see each exception as it is handled, thread names, a report of the
// running process, and the settings.

#include <cstdint>
#include <string>
#include <string_view>

#include "crashreport/api/crash_exception_interface.h"

namespace brevant::crashreport {

// Exception handlers run in the phase they were registered for.
void RegisterExceptionHandler(ExceptionHandler handler, TSyncType sync, TExceptPhase phase);
void UnregisterExceptionHandler(ExceptionHandler handler);
// Action handlers are asked before (and after) each action; handled stops the action.
void RegisterExceptActionHandler(ExceptActionHandler handler, TSyncType sync);
void UnregisterExceptActionHandler(ExceptActionHandler handler);
// Hidden-exception handlers see exceptions that the program's own code caught.
void RegisterHiddenExceptionHandler(ExceptionHandler handler, TSyncType sync);
void UnregisterHiddenExceptionHandler(ExceptionHandler handler);

// Names a thread in reports (threadId 0: the calling thread); an empty name removes it.
void AssignThreadName(std::uint32_t threadId, const std::u16string& name);

// The bug report of the running process, without any exception.
std::u16string CurrentStateReport();

// Report plug-ins: a named text in every report, as a header field (isSection false) or as a
// section of its own, made when the report is built; an empty text adds nothing. The
// "Plugins" setting ("|"-separated names) selects the plug-ins a report uses and their order.
void AddReportPlugin(std::u16string_view name, std::u16string_view description, TBugReportPluginA callback,
                     bool isSection);
void AddReportPlugin(std::u16string_view name, std::u16string_view description, TBugReportPluginW callback,
                     bool isSection);
void AddReportPlugin(std::u16string_view name, std::u16string_view description, TBugReportPluginExA callback,
                     bool isSection);
void AddReportPlugin(std::u16string_view name, std::u16string_view description, TBugReportPluginExW callback,
                     bool isSection);
// Removes the first plug-in of exactly that name.
void RemoveReportPlugin(std::u16string_view name);

// The settings of the program's own module; its setters change what the crash reporter does.
ICrashModuleSettings* MainSettings();

}  // namespace brevant::crashreport
