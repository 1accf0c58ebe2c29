#pragma once
// The small progress window: the please-wait box while a report is built and the progress box
// of a mail being sent. The object exists before its window; Show makes the window, Close
// removes it, and it can be shown again.

#include <windows.h>

#include <memory>
#include <string>

#include "base/reference_counted_object.h"
#include "crashreport/api/module_handle.h"
#include "crashreport/api/progress_alert.h"
#include "crashreport/report/report_platform.h"
#include "crashreport/ui/progress_areas.h"

namespace brevant::crashreport {

// bmpName names a 32 × 32 image resource of bmpModule; without one the window has no icon.
RefPtr<IProgressAlert> CreateProgressAlert(const std::u16string& title, ModuleHandle bmpModule,
                                           const std::u16string& bmpName);

// The please-wait box of an exception: a progress window with one area, shown centred in front
// of the calling thread's active window, which stays disabled while it is shown.
std::unique_ptr<PleaseWaitBox> CreatePleaseWaitWindow(const std::u16string& title, const std::u16string& text);

}  // namespace brevant::crashreport
