// The time from a fault in a worker thread of a program with 20 threads to a window telling the
// user about it being visible: the exception box (built with the crash reporter), or a plain
// MessageBoxW from the program's own unhandled-exception filter (built without it, as the
// baseline). A watch thread looks for the window every millisecond, prints the time in
// milliseconds and ends the process.

#include <windows.h>

#include <cstdio>

namespace {

LARGE_INTEGER faulted;
int* volatile nowhere = nullptr;  // unknown to the compiler: the write stays a real fault
HANDLE never = nullptr;

#ifdef BREVANT_PLAIN_MESSAGE_BOX
constexpr const wchar_t* kWindowClass = L"#32770";
constexpr const wchar_t* kWindowTitle = L"box latency";

LONG WINAPI ShowMessageBox(EXCEPTION_POINTERS*) {
    MessageBoxW(nullptr, L"An error occurred in the application.", kWindowTitle, MB_ICONERROR);
    return EXCEPTION_EXECUTE_HANDLER;
}
#else
constexpr const wchar_t* kWindowClass = L"QuarrexWndClass";
constexpr const wchar_t* kWindowTitle = nullptr;
#endif

DWORD WINAPI Idle(void*) {
    WaitForSingleObject(never, INFINITE);
    return 0;
}

DWORD WINAPI Fault(void*) {
    QueryPerformanceCounter(&faulted);
    *nowhere = 1;
    return 0;
}

DWORD WINAPI Watch(void*) {
    LARGE_INTEGER frequency, seen;
    QueryPerformanceFrequency(&frequency);
    for (;;) {
        HWND window = FindWindowW(kWindowClass, kWindowTitle);
        if (window && IsWindowVisible(window)) break;
        Sleep(1);
    }
    QueryPerformanceCounter(&seen);
    std::printf("%.3f\n", (seen.QuadPart - faulted.QuadPart) * 1000.0 / frequency.QuadPart);
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}

}  // namespace

int main() {
#ifdef BREVANT_PLAIN_MESSAGE_BOX
    SetUnhandledExceptionFilter(ShowMessageBox);
#endif
    never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    for (int i = 0; i < 17; ++i) CloseHandle(CreateThread(nullptr, 0, Idle, nullptr, 0, nullptr));
    CloseHandle(CreateThread(nullptr, 0, Watch, nullptr, 0, nullptr));
    Sleep(200);  // every thread has started
    CloseHandle(CreateThread(nullptr, 0, Fault, nullptr, 0, nullptr));
    Sleep(INFINITE);
}
