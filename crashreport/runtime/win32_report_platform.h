#pragma once
// The running process as the bug report sees it.

#include <functional>
#include <memory>

#include "crashreport/report/report_platform.h"

namespace brevant::crashreport {

// Made on the first call; the reports of every exception use it from then on.
ReportPlatform& ProcessReportPlatform();

// While the outside trace tool has a report made, the crash reporter's own threads are shown too.
void SetProcessTracing(bool tracing);


}  // namespace brevant::crashreport
