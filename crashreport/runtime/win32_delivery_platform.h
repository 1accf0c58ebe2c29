#pragma once
// Delivering a report in the running process: the screen, mail, the report file, printing and
// the clipboard, with the action handlers fired through the handling platform.

#include "crashreport/core/handler_lists.h"
#include "crashreport/core/handling_platform.h"
#include "crashreport/core/report_delivery.h"

namespace brevant::crashreport {

// Made on the first call, with the handling platform and lists it fires action handlers through.
DeliveryPlatform& ProcessDeliveryPlatform(HandlingPlatform& handling, const HandlerLists& lists);

}  // namespace brevant::crashreport
