// win_tests.exe does not start the crash reporter (its start-up would take over the test
// process), yet the process's report platform asks for two things that start-up provides: the
// program's start counter and the mark of the report's completion threads. Supplied here.

#include <windows.h>

#include <cstdint>

namespace brevant::crashreport {

std::int64_t ProgramStartCounter() {
    static const std::int64_t start = [] {
        LARGE_INTEGER counter;
        QueryPerformanceCounter(&counter);
        return static_cast<std::int64_t>(counter.QuadPart);
    }();
    return start;
}

void MarkAsReportCompletionThread() {}

}  // namespace brevant::crashreport
