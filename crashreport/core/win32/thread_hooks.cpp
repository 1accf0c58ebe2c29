// Before <windows.h>, whose "far" macro would otherwise rename a field of the decoder.
#include "crashreport/core/call_site_search.h"

#include "crashreport/core/win32/thread_hooks.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

#include "base/win32/system_functions.h"
#include "base/win32/wide_text.h"
#include "crashreport/core/win32/code_patch.h"
#include "crashreport/core/win32/import_redirection.h"
#include "crashreport/core/win32/interception.h"
#include "crashreport/core/win32/process_memory_reader.h"
#include "crashreport/core/win32/thread_registry.h"
#include "symbols/win32/module_symbols.h"

namespace brevant::crashreport {

namespace {

using CreateThreadFunction = decltype(&CreateThread);
using CreateRemoteThreadFunction = HANDLE(WINAPI*)(HANDLE, LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE,
                                                   LPVOID, DWORD, LPDWORD);
using CreateRemoteThreadExFunction = HANDLE(WINAPI*)(HANDLE, LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE,
                                                     LPVOID, DWORD, LPPROC_THREAD_ATTRIBUTE_LIST, LPDWORD);
using QueueUserWorkItemFunction = BOOL(WINAPI*)(LPTHREAD_START_ROUTINE, PVOID, ULONG);
using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);

// Entry points captured once by InstallThreadHooks. The hooks and CreateThreadPastHooks call
// through them, and a non-null originalCreateThread marks the hooks as installed.
CreateThreadFunction originalCreateThread = nullptr;
CreateRemoteThreadFunction originalCreateRemoteThread = nullptr;
CreateRemoteThreadExFunction originalCreateRemoteThreadEx = nullptr;
QueueUserWorkItemFunction originalQueueUserWorkItem = nullptr;
SetThreadDescriptionFunction originalSetThreadDescription = nullptr;
// Which route catches thread creation. RemoveThreadHooks undoes the CreateThread import
// redirection only when that route was taken.
std::atomic<ThreadCreationHook> installedKind{ThreadCreationHook::none};

// Carries the program's start routine and parameter to the wrapper through the thread's single
// parameter.
struct ThreadStart {
    LPTHREAD_START_ROUTINE procedure;
    void* parameter;
};

std::uint32_t CallStart(void* start) {
    // The block is copied and freed before the routine runs, so it is released even if the routine
    // never returns.
    const ThreadStart copy = *static_cast<ThreadStart*>(start);
    HeapFree(GetProcessHeap(), 0, start);
    return copy.procedure(copy.parameter);
}

DWORD WINAPI SafeThreadProc(void* start) {
    const DWORD result = RunThreadFrame(CallStart, start, false);
    // Once the thread's routine has returned, the thread's registry record is cleared.
    PutThreadInfo(GetCurrentThreadId(), nullptr, nullptr, 0, nullptr, nullptr);
    return result;
}

// Work items run on pool threads, so their registry record is left alone; RunThreadFrame gets true
// here where threads pass false.
DWORD WINAPI SafeWorkItemProc(void* start) {
    return RunThreadFrame(CallStart, start, true);
}

ThreadStart* NewStart(LPTHREAD_START_ROUTINE procedure, void* parameter) {
    // Returns null when the process heap gives no memory; callers then create the thread or work
    // item unwrapped.
    auto* start = static_cast<ThreadStart*>(HeapAlloc(GetProcessHeap(), 0, sizeof(ThreadStart)));
    if (start) *start = {procedure, parameter};
    return start;
}

// The code that asked for the thread: the first return address, above the hook that calls
// this, outside the system's thread-creation layers and the C runtime's thread starts.
[[gnu::noinline]] const void* CreatorAddress() {
    // Looked up once on the first call; a library not loaded by then stays a null entry.
    static const HMODULE layers[] = {GetModuleHandleW(L"kernelbase.dll"), GetModuleHandleW(L"kernel32.dll"),
                                     GetModuleHandleW(L"msvcrt.dll"), GetModuleHandleW(L"ucrtbase.dll")};
    void* frames[12] = {};
    // Skipping two frames leaves out this function and the hook, so the first kept address lies in
    // the code that called the hook. Example: a program call to CreateThread that reaches
    // CreateRemoteThreadExHook first yields return addresses inside kernelbase or kernel32. Those
    // are passed over, and the program's own return address is taken.
    const USHORT count = RtlCaptureStackBackTrace(2, 12, frames, nullptr);
    for (USHORT i = 0; i < count; ++i) {
        const void* module = symbols::ModuleOfAddress(reinterpret_cast<std::uintptr_t>(frames[i]));
        if (!module || std::find(std::begin(layers), std::end(layers), module) == std::end(layers)) return frames[i];
    }
    // When every captured address lies in those layers, the outermost one is taken; with none
    // captured, the creator stays unknown.
    return count > 0 ? frames[count - 1] : nullptr;
}

bool IsOwnProcess(HANDLE process) {
    // Matches the current-process pseudo-handle directly and any other handle by its process id.
    return process == GetCurrentProcess() || GetProcessId(process) == GetCurrentProcessId();
}

// Creates the thread through `create` with the wrapper as start routine and records it. A
// procedure that already is the wrapper (the import hook came first) is passed on as it is.
template <typename Create>
HANDLE CreateWrapped(LPTHREAD_START_ROUTINE procedure, void* parameter, LPDWORD threadId, const void* creator,
                     Create create) {
    if (procedure == SafeThreadProc) return create(procedure, parameter, threadId);
    ThreadStart* start = NewStart(procedure, parameter);
    if (!start) return create(procedure, parameter, threadId);
    DWORD id = 0;
    // The id is fetched even when the caller passed no threadId, because the registry record needs
    // it.
    HANDLE thread = create(SafeThreadProc, start, &id);
    if (!thread) {
        // The start block is freed here because the wrapper never ran to free it.
        HeapFree(GetProcessHeap(), 0, start);
        return nullptr;
    }
    if (threadId) *threadId = id;
    // Records the new thread together with the creating thread's id and the creator address taken
    // in the hook.
    PutThreadInfo(id, thread, nullptr, GetCurrentThreadId(), creator, nullptr);
    return thread;
}

HANDLE WINAPI CreateThreadHook(LPSECURITY_ATTRIBUTES security, SIZE_T stackSize, LPTHREAD_START_ROUTINE procedure,
                               LPVOID parameter, DWORD flags, LPDWORD threadId) {
    return CreateWrapped(procedure, parameter, threadId, CreatorAddress(),
                         [&](LPTHREAD_START_ROUTINE p, void* q, LPDWORD id) {
                             // Security, stack size and flags pass unchanged; only the routine,
                             // parameter and id pointer may be swapped.
                             return originalCreateThread(security, stackSize, p, q, flags, id);
                         });
}

// Reached from inside CreateThread, whichever way the program called it.
HANDLE WINAPI CreateRemoteThreadExHook(HANDLE process, LPSECURITY_ATTRIBUTES security, SIZE_T stackSize,
                                       LPTHREAD_START_ROUTINE procedure, LPVOID parameter, DWORD flags,
                                       LPPROC_THREAD_ATTRIBUTE_LIST attributes, LPDWORD threadId) {
    auto create = [&](LPTHREAD_START_ROUTINE p, void* q, LPDWORD id) {
        return originalCreateRemoteThreadEx(process, security, stackSize, p, q, flags, attributes, id);
    };
    // Threads in other processes go through untouched, because the wrapper and its heap block
    // exist only in this process.
    if (!IsOwnProcess(process)) return create(procedure, parameter, threadId);
    return CreateWrapped(procedure, parameter, threadId, CreatorAddress(), create);
}

HANDLE WINAPI CreateRemoteThreadHook(HANDLE process, LPSECURITY_ATTRIBUTES security, SIZE_T stackSize,
                                     LPTHREAD_START_ROUTINE procedure, LPVOID parameter, DWORD flags,
                                     LPDWORD threadId) {
    auto create = [&](LPTHREAD_START_ROUTINE p, void* q, LPDWORD id) {
        return originalCreateRemoteThread(process, security, stackSize, p, q, flags, id);
    };
    if (!IsOwnProcess(process)) return create(procedure, parameter, threadId);
    return CreateWrapped(procedure, parameter, threadId, CreatorAddress(), create);
}

BOOL WINAPI QueueUserWorkItemHook(LPTHREAD_START_ROUTINE procedure, PVOID context, ULONG flags) {
    // Work items are wrapped but never recorded. When no block can be had, the item is queued
    // unwrapped and the system's result is returned.
    ThreadStart* start = NewStart(procedure, context);
    if (!start) return originalQueueUserWorkItem(procedure, context, flags);
    if (originalQueueUserWorkItem(SafeWorkItemProc, start, flags)) return TRUE;
    HeapFree(GetProcessHeap(), 0, start);
    return FALSE;
}

HRESULT WINAPI SetThreadDescriptionHook(HANDLE thread, PCWSTR description) {
    const HRESULT result = originalSetThreadDescription(thread, description);
    // The name is recorded only when the system accepted it; a null description becomes an empty
    // name.
    if (SUCCEEDED(result)) AssignThreadName(GetThreadId(thread), description ? FromWide(description) : u"");
    return result;
}

template <typename Function>
Function SystemEntry(const char* name) {
    // Prefers kernelbase's entry and falls back to kernel32's.
    if (auto entry = SystemFunction<Function>(L"kernelbase.dll", name, SystemLibraryUse::IfLoaded)) return entry;
    return SystemFunction<Function>(L"kernel32.dll", name, SystemLibraryUse::IfLoaded);
}

std::uint64_t AddressOf(const void* routine) {
    return reinterpret_cast<std::uintptr_t>(routine);
}

// Bends the call that CreateThread makes to the routine doing the work, so that threads
// created from modules loaded later, or through an address taken at run time, are caught too.
// The search starts at the system library's own CreateThread, where the work is done:
// kernel32's entry only forwards to it.
bool RedirectCallInsideCreateThread() {
    const ProcessMemoryReader memory;
    const auto systemCreateThread = SystemEntry<CreateThreadFunction>("CreateThread");
    if (!systemCreateThread) return false;
    // Follows jump stubs to the body that does the work, where the call to patch is searched for.
    const std::uint64_t createThread =
        FollowJumpThunks(memory, AddressOf(reinterpret_cast<const void*>(systemCreateThread)), kOwnCodeMode);
    const auto tryRoutine = [&](auto original, const void* hook) {
        if (!original) return false;
        // A call may target either the routine's entry or the code its jump stubs lead to, so both
        // addresses are sought.
        const std::uint64_t sought[] = {
            AddressOf(reinterpret_cast<const void*>(original)),
            FollowJumpThunks(memory, AddressOf(reinterpret_cast<const void*>(original)), kOwnCodeMode)};
        const std::optional<CallSite> site = FindCallSite(memory, createThread, kOwnCodeMode, sought);
        return site && RedirectCallSite(*site, hook);
    };
    // CreateRemoteThreadEx is tried first. CreateRemoteThread is tried only when no call to the
    // former could be redirected.
    return tryRoutine(originalCreateRemoteThreadEx, reinterpret_cast<const void*>(&CreateRemoteThreadExHook)) ||
           tryRoutine(originalCreateRemoteThread, reinterpret_cast<const void*>(&CreateRemoteThreadHook));
}

}  // namespace

void InstallThreadHooks() {
    // A second install does nothing while originalCreateThread is set.
    if (originalCreateThread) return;
    originalCreateThread =
        SystemFunction<CreateThreadFunction>(L"kernel32.dll", "CreateThread", SystemLibraryUse::IfLoaded);
    originalCreateRemoteThreadEx = SystemEntry<CreateRemoteThreadExFunction>("CreateRemoteThreadEx");
    originalCreateRemoteThread = SystemEntry<CreateRemoteThreadFunction>("CreateRemoteThread");
    originalQueueUserWorkItem =
        SystemFunction<QueueUserWorkItemFunction>(L"kernel32.dll", "QueueUserWorkItem", SystemLibraryUse::IfLoaded);
    originalSetThreadDescription = SystemEntry<SetThreadDescriptionFunction>("SetThreadDescription");
    if (RedirectCallInsideCreateThread()) {
        installedKind = ThreadCreationHook::callInsideCreateThread;
    } else {
        // Fallback route: only calls made through import tables reach CreateThreadHook.
        SetImportRedirection(originalCreateThread, &CreateThreadHook, true);
        installedKind = ThreadCreationHook::createThreadImports;
    }
    // Work items and thread names are always caught through the import tables, whichever route
    // serves CreateThread.
    SetImportRedirection(originalQueueUserWorkItem, &QueueUserWorkItemHook, true);
    SetImportRedirection(originalSetThreadDescription, &SetThreadDescriptionHook, true);
}

// The call-site patch is a code patch: it is undone with the others.
void RemoveThreadHooks() {
    if (!originalCreateThread) return;
    if (installedKind == ThreadCreationHook::createThreadImports)
        SetImportRedirection(originalCreateThread, &CreateThreadHook, false);
    SetImportRedirection(originalQueueUserWorkItem, &QueueUserWorkItemHook, false);
    SetImportRedirection(originalSetThreadDescription, &SetThreadDescriptionHook, false);
    // Clearing this lets a later InstallThreadHooks run again, which then captures every entry
    // anew.
    originalCreateThread = nullptr;
    installedKind = ThreadCreationHook::none;
}

// The hooks bend only the call inside CreateThread and the imports of CreateThread, never the
// routines that do the work.
HANDLE CreateThreadPastHooks(SIZE_T stackSize, LPTHREAD_START_ROUTINE procedure, void* parameter) {
    // Calls the captured routines directly, which skips both the patched call inside CreateThread
    // and the redirected imports. The thread starts at once, and its id is not returned.
    if (originalCreateRemoteThreadEx)
        return originalCreateRemoteThreadEx(GetCurrentProcess(), nullptr, stackSize, procedure, parameter, 0, nullptr,
                                            nullptr);
    if (originalCreateRemoteThread)
        return originalCreateRemoteThread(GetCurrentProcess(), nullptr, stackSize, procedure, parameter, 0, nullptr);
    // Reached only when neither routine was found in the system libraries.
    return CreateThread(nullptr, stackSize, procedure, parameter, 0, nullptr);
}

ThreadCreationHook InstalledThreadCreationHook() {
    return installedKind;
}

}  // namespace brevant::crashreport
