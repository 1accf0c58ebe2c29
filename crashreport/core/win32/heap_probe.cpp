/*
 * Records where the heap functions' system libraries and the C runtimes lie in memory, so that a
 * fault address can be tested against them. It also probes whether the heaps' locks can still be
 * taken. NoteHeapCode must run first: InHeapCode reads the ranges it fills, which match nothing
 * while zero. The probe thread reads the runtime heap handles it stores. HeapsFreeForOthers takes
 * each lock on a fresh thread and counts the locks as free only when that thread finishes within
 * the wait.
 */
#include "crashreport/core/win32/heap_probe.h"

#include <atomic>

#include "base/win32/system_functions.h"
#include "crashreport/core/win32/thread_hooks.h"

namespace brevant::crashreport {

namespace {

struct CodeRange {
    std::uintptr_t start = 0, end = 0;
};

// ntdll, kernelbase, kernel32 and the C runtimes: where the heap functions are.
constexpr const wchar_t* kHeapLibraries[] = {L"ntdll.dll", L"kernelbase.dll", L"kernel32.dll", L"msvcrt.dll",
                                             L"ucrtbase.dll"};
constexpr int kLibraryCount = sizeof(kHeapLibraries) / sizeof(kHeapLibraries[0]);
CodeRange heapCode[kLibraryCount];
std::atomic<HANDLE> runtimeHeaps[2] = {nullptr, nullptr};

// The range runs from the load address to that address plus the image's SizeOfImage. A null module
// gives an empty range that no address falls in.
CodeRange ImageRange(HMODULE module) {
    if (!module) return {};
    const auto base = reinterpret_cast<std::uintptr_t>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return {base, base + nt->OptionalHeader.SizeOfImage};
}

// Returns only once every lock has been taken and released; a lock left held by a faulted thread
// blocks this thread for good.
DWORD WINAPI TakeAndLeaveHeapLocks(void*) {
    HeapLock(GetProcessHeap());
    HeapUnlock(GetProcessHeap());
    for (const std::atomic<HANDLE>& heap : runtimeHeaps) {
        if (HANDLE handle = heap.load()) {
            HeapLock(handle);
            HeapUnlock(handle);
        }
    }
    return 0;
}

}  // namespace

void NoteHeapCode() {
    // A library that is not loaded gets an empty range.
    for (int i = 0; i < kLibraryCount; ++i) heapCode[i] = ImageRange(GetModuleHandleW(kHeapLibraries[i]));
    int next = 0;
    for (const wchar_t* runtime : {L"msvcrt.dll", L"ucrtbase.dll"}) {
        using HeapHandleOf = HANDLE(__cdecl*)();
        // Only two runtimes are tried, so next never passes runtimeHeaps' two slots.
        if (auto heapOf = SystemFunction<HeapHandleOf>(runtime, "_get_heap_handle", SystemLibraryUse::IfLoaded))
            runtimeHeaps[next++] = heapOf();
    }
}

bool InHeapCode(std::uintptr_t address) {
    for (const CodeRange& range : heapCode)
        if (address >= range.start && address < range.end) return true;
    return false;
}

bool HeapsFreeForOthers(DWORD waitMs) {
    HANDLE probe = CreateThreadPastHooks(64 * 1024, TakeAndLeaveHeapLocks, nullptr);
    if (!probe) return true;
    // A timeout or a failed wait both count as heaps that are not free.
    const bool free = WaitForSingleObject(probe, waitMs) == WAIT_OBJECT_0;
    CloseHandle(probe);  // a probe that waits is ended with the program
    return free;
}

}  // namespace brevant::crashreport
