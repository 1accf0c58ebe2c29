#pragma once
// The exception box: the window in which a person sees an exception and chooses what follows:
// mail, save or print the report, look at it, continue, restart or close the program. Runs on
// the thread that handles the exception, with a message loop of its own.

#include <windows.h>

#include <functional>
#include <string>

#include "crashreport/ui/exception_box_content.h"

namespace brevant::crashreport {

class CrashException;

inline constexpr wchar_t kExceptionBoxClass[] = L"QuarrexWndClass";
// Sent to the box: the report changed (refresh the details), show the report, close.
inline constexpr UINT kBoxReportChanged = WM_USER + 777;  // 1801
inline constexpr UINT kBoxShowReport = 1802;
inline constexpr UINT kBoxClose = 1803;

struct ExceptionBoxRun {
    CrashException* exc = nullptr;
    // Carries out what a button or key asks for, with the box window as the parent.
    std::function<void(BoxOperation, HWND box)> carryOut;
    // The automatic actions, burst rules applied (canContinue comes from the exception).
    AutomaticActions automatic;
    std::u16string programName;  // the title of the simple box
};

// The box for the exception, until it is closed: mode 0 the full box, 2 the simple box with a
// "Details" button, 3 without. After "show bug report" the full box opens again with the report
// shown and no countdown.
void RunExceptionBox(const ExceptionBoxRun& run, int mode, bool makeSound);

// Closes the box window (message 1803); without one, the first box of this process.
void CloseExceptionBox(HWND box);

}  // namespace brevant::crashreport
