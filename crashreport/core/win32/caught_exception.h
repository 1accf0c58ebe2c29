#pragma once
// Exceptions that the crash reporter's own code catches where it cannot let them go on (a
// window procedure of its boxes) are reported all the same, as new exceptions that allow
// continuing.

#include "crashreport/api/exception_kinds.h"

namespace brevant::crashreport {

// To be called inside a catch block. On the handling thread, which cannot handle a second
// exception while it handles one, a helper thread hands the report over and it follows the
// one being handled; the call returns at once. Elsewhere the exception is handled before the
// call returns. Never throws.
void ReportCaughtException(TExceptSource source = TExceptSource::esManual);

}  // namespace brevant::crashreport
