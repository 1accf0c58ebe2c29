#pragma once
// Turning a handling request into a CrashException and handling it, with the process around
// it: threads, the main thread, the clock, restart and close.

#include "crashreport/core/except_time_history.h"
#include "crashreport/core/handle_request.h"
#include "crashreport/core/process_exception.h"

namespace brevant::crashreport {

// The ports every exception's handling goes through, handed in once at the start; until then
// a request is let go unhandled.
void InstallHandlingContext(HandlingContext& context);

void ProcessRequest(const HandleRequest& request);

// The process's exception times; a restarted program inherits them.
ExceptTimeHistory& ProcessExceptTimeHistory();

// When this process was started by a restart: waits for the old instance to end and takes
// over its exception times.
void TakeOverFromRestartedInstance();

// End the process at once, without finalization: exit code 1, or a new instance and exit code 2.
[[noreturn]] void TerminateWithExitCode();
[[noreturn]] void RestartProcess(const wchar_t* commandLine);

}  // namespace brevant::crashreport
