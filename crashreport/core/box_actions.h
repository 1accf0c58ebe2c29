#pragma once
// What the exception box's buttons and keys carry out for its exception: the report's
// deliveries, looking at the report, help, and continuing, restarting or closing the program.

#include "crashreport/core/process_exception.h"

namespace brevant::crashreport {

enum class BoxOperation { ShowReport, Send, Save, Print, Continue, Restart, Close, Help };

// Each takes the box window as the parent of what it opens. Continuing closes the box; restarting
// and closing do, unless a handler took the action over, and then end the process.
void CarryOutBoxOperation(HandlingContext& context, CrashException& exc, BoxOperation operation, void* boxWindow);

}  // namespace brevant::crashreport
