#pragma once
// The machine's and the process's facts for the report header, each gathered on its own: a
// fact that fails is left out and the others come all the same.

#include <cstdint>

#include "crashreport/report/report_header.h"

namespace brevant::crashreport {

// programStartCounter: the performance counter when the program started, 0 when unknown.
ReportHeaderFacts GatherMachineFacts(std::int64_t programStartCounter);

}  // namespace brevant::crashreport
