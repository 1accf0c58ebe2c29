#pragma once
// The handling of one exception, phase by phase: handlers, pausing, screenshot and report,
// the box, and the decision to continue, restart or close.

#include "crashreport/core/except_time_history.h"
#include "crashreport/core/handling_platform.h"

namespace brevant::crashreport {

// Everything the handling of an exception goes through, handed in once: the process around
// it, the ports every new exception gets, the handlers and the process's exception times.
struct HandlingContext {
    HandlingPlatform& platform;
    ExceptionPorts ports;
    const HandlerLists& lists;
    ExceptTimeHistory& history;
};

// The pipeline's new-exception step: the exception for the settings' module, with the
// context's ports, its filters applied.
RefPtr<CrashException> NewException(const HandlingContext& context, SettingsHost& host, ModuleHandle module,
                                    CrashExceptionFacts facts);

void ProcessException(HandlingContext& context, CrashException& exc);

// Before the handling ends: the complete report for whoever must get it before the process
// ends, the automatic save; then the platform lets a mail being sent finish when asked to.
void FinishHandling(HandlingContext& context, CrashException& exc, bool waitForSend);

// What happens after the box (or instead of it).
enum class HandlingDecision { continueProgram, restart, close };

// The automatic decision: burst rules first, an exception that cannot continue closes.
HandlingDecision AutomaticDecision(CrashException& exc, const ExceptTimeHistory& history, std::int64_t now);

}  // namespace brevant::crashreport
