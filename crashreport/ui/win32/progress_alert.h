#pragma once
// The small progress window: the please-wait box while a report is built and the progress box
// of a mail being sent. The object exists before its window; Show makes the window, Close
// removes it, and it can be shown again.

#include <windows.h>

#include <string>

#include "base/reference_counted_object.h"
#include "crashreport/api/module_handle.h"
#include "crashreport/api/progress_alert.h"
#include "crashreport/ui/progress_areas.h"

namespace brevant::crashreport {

// bmpName names a 32 × 32 image resource of bmpModule; without one the window has no icon.
RefPtr<IProgressAlert> CreateProgressAlert(const std::u16string& title, ModuleHandle bmpModule,
                                           const std::u16string& bmpName);

}  // namespace brevant::crashreport
