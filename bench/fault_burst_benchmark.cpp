// Faulting threads at once, handled to the end: the time from the signal that lets every thread
// fault until each one has been handled (its report complete and saved, the thread ended), for
// one thread and for a burst. Prints "threads=N ms=T" per burst.
//
//   fault_burst [THREADS]    (50 when not given; one thread first, as the baseline)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "crashreport/crash_reporter.h"

namespace {

int* volatile nowhere = nullptr;  // unknown to the compiler: the write below stays a real fault

DWORD WINAPI FaultWhenSignalled(void* start) {
    WaitForSingleObject(static_cast<HANDLE>(start), INFINITE);
    *nowhere = 1;
    return 0;
}

double Burst(int count) {
    HANDLE start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<HANDLE> threads;
    for (int i = 0; i < count; ++i) threads.push_back(CreateThread(nullptr, 0, FaultWhenSignalled, start, 0, nullptr));
    Sleep(100);  // every thread waits at the signal
    LARGE_INTEGER frequency, started, ended;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&started);
    SetEvent(start);
    for (HANDLE thread : threads) WaitForSingleObject(thread, INFINITE);
    QueryPerformanceCounter(&ended);
    for (HANDLE thread : threads) CloseHandle(thread);
    CloseHandle(start);
    return (ended.QuadPart - started.QuadPart) * 1000.0 / frequency.QuadPart;
}

}  // namespace

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::atoi(argv[1]) : 50;
    Burst(1);  // the first report loads what every later one uses
    for (int count : {1, threads}) std::printf("threads=%d ms=%.1f\n", count, Burst(count));
    return 0;
}
