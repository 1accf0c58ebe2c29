// A program of twenty-one threads: twenty wait, one faults; then the program ends. Given
// "quiet", the one thread ends without a fault instead, which is the baseline of the run.
//
// Built with the crash reporter, the fault is handled to the end (the report complete with all
// its sections, and saved) before the faulting thread ends. Built without it, Wine's automatic
// debugger (winedbg --auto, when the prefix names it) writes its backtrace and ends the process.
// A program that lives on prints "ms=T": the time from the fault until the faulting thread
// ended.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int* volatile nowhere = nullptr;  // unknown to the compiler: the write below stays a real fault
HANDLE release = nullptr;
LARGE_INTEGER faulted;

DWORD WINAPI Idle(void*) {
    WaitForSingleObject(release, INFINITE);
    return 0;
}

DWORD WINAPI Fault(void* quiet) {
    QueryPerformanceCounter(&faulted);
    if (!quiet) *nowhere = 1;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quiet = argc > 1 && std::strcmp(argv[1], "quiet") == 0;
    release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<HANDLE> idle;
    for (int i = 0; i < 20; ++i) idle.push_back(CreateThread(nullptr, 0, Idle, nullptr, 0, nullptr));
    HANDLE faulting = CreateThread(nullptr, 0, Fault, quiet ? release : nullptr, 0, nullptr);
    WaitForSingleObject(faulting, INFINITE);
    LARGE_INTEGER ended, frequency;
    QueryPerformanceCounter(&ended);
    QueryPerformanceFrequency(&frequency);
    std::printf("ms=%.1f\n", (ended.QuadPart - faulted.QuadPart) * 1000.0 / frequency.QuadPart);
    SetEvent(release);
    WaitForMultipleObjects(static_cast<DWORD>(idle.size()), idle.data(), TRUE, INFINITE);
    return 0;
}
