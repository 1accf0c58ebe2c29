/*
 * Builds the process's one handling context on the first call, from the handling, report and
 * delivery platforms, the handler lists and the exception time history, and returns that same
 * object on every later call.
 */
#include "crashreport/runtime/process_context.h"

#include "crashreport/core/handler_lists.h"
#include "crashreport/core/win32/request_processing.h"
#include "crashreport/runtime/win32_delivery_platform.h"
#include "crashreport/runtime/win32_handling_platform.h"
#include "crashreport/runtime/win32_report_platform.h"

namespace brevant::crashreport {

HandlingContext& ProcessHandlingContext() {
    static HandlingContext context{
        ProcessHandlingPlatform(),
        {&ProcessReportPlatform(), &ProcessDeliveryPlatform(ProcessHandlingPlatform(), ProcessHandlerLists())},
        ProcessHandlerLists(),
        ProcessExceptTimeHistory()};
    return context;
}

}  // namespace brevant::crashreport
