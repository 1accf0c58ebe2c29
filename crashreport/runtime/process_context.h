#pragma once
// The one place where the crash reporter's rooms are bound together: the handling platform,
// the report and delivery ports every exception gets, the handler lists and the exception
// times, made once for the process.

#include "crashreport/core/process_exception.h"

namespace brevant::crashreport {

HandlingContext& ProcessHandlingContext();

}  // namespace brevant::crashreport
