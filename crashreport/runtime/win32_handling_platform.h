#pragma once
// The process around the handling of every exception: threads, the main thread, the clock,
// the screen, the report and the ways to end.

#include "crashreport/core/handling_platform.h"

namespace brevant::crashreport {

HandlingPlatform& ProcessHandlingPlatform();

}  // namespace brevant::crashreport
