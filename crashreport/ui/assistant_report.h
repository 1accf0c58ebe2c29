#pragma once
// What the user confirmed in an assistant goes into the bug report: edits as header fields or,
// with several lines, as sections of their own; check boxes as "yes" or "no".

#include "crashreport/api/assistant_interfaces.h"
#include "crashreport/report/crash_fields.h"

namespace brevant::crashreport {

void PutFormsIntoReport(INVAssistant& assistant, ICrashFields& header, ICrashFields& sections);

}  // namespace brevant::crashreport
