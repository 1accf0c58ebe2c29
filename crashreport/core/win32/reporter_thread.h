#pragma once
// The crash reporter's own worker threads: completing a report, sending one in the background.

#include <functional>
#include <memory>

#include "crashreport/report/report_platform.h"

namespace brevant::crashreport {

// A thread of the crash reporter's own (left out of reports, priority above normal) running the
// work; null when none could be made.
std::unique_ptr<BackgroundWork> StartReporterThread(std::function<void()> work);

}  // namespace brevant::crashreport
