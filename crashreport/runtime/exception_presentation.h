#pragma once
// Show: the exception presented as its show setting says, in the exception box or an assistant,
// or written to standard output in a console program.

#include "crashreport/core/process_exception.h"

namespace brevant::crashreport {

// True when a box offered the continue, restart and close choices and carried out the one made.
bool PresentException(HandlingContext& context, CrashException& exc, bool consoleProgram);

}  // namespace brevant::crashreport
