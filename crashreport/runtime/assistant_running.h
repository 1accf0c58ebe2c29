#pragma once
// An assistant from its definition to its end: built from the module's form resources with its
// handlers, given the values cached earlier in the process, shown over the parent window, and
// what the user confirmed put into the report and the cache.

#include <windows.h>

#include "crashreport/core/handling_platform.h"

namespace brevant::crashreport {

class CrashException;

AssistantOutcome RunAssistantWindows(const BuiltAssistant& blueprint, CrashException& exc, HWND parentWindow);

}  // namespace brevant::crashreport
