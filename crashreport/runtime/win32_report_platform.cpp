/*
 * Supplies the report code with what it needs from the running Windows process: machine facts, the
 * thread list and descriptions, each thread's registers and stack range, stack walks, CPU
 * registers, stack dumps and disassembly read from this process's memory, and threads and windows
 * for building the report. A thread's state comes from what it recorded while waiting for its own
 * exception's handling, from a known stack pointer, or from its registers, with other threads
 * stopped briefly. Walks of waiting threads are kept and shared between reports. The platform
 * object is never destroyed.
 */
#include "crashreport/runtime/win32_report_platform.h"

// Before <windows.h>, whose "far" macro would otherwise rename a field of the decoder.
#include "x86/disassembly_listing.h"

#include <windows.h>

#include <cpuid.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "base/win32/system_functions.h"
#include "crashreport/core/win32/dispatch_exception.h"
#include "crashreport/core/win32/interception.h"
#include "crashreport/core/win32/process_memory_reader.h"
#include "crashreport/core/win32/reporter_thread.h"
#include "crashreport/core/win32/thread_registry.h"
#include "crashreport/core/win32/waiting_threads.h"
#include "crashreport/report/bug_report.h"
#include "crashreport/report/cpu_state_text.h"
#include "crashreport/report/report_platform.h"
#include "crashreport/report/win32/report_machine_facts.h"
#include "crashreport/runtime/crash_reporter_lifetime.h"
#include "crashreport/stack/win32/walk_stack.h"
#include "crashreport/ui/win32/progress_alert.h"
#include "symbols/win32/module_symbols.h"

namespace brevant::crashreport {

namespace {

// While this is true, ReporterThreadIds returns no id. It is set around a trace report.
std::atomic<bool> processTracing{false};

// Two hex digits per address byte: 16 on 64-bit, 8 on 32-bit.
constexpr int kAddressDigits = sizeof(void*) * 2;
constexpr x86::Mode kCodeMode = kOwnCodeMode;

// Returns 0 when the address cannot be queried. Otherwise it returns one past the last byte of the
// region of like pages that holds the address, which serves as the stack top for a stack pointer.
std::uintptr_t EndOfRegion(std::uintptr_t address) {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof(region)) != sizeof(region)) return 0;
    return reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
}

std::optional<CONTEXT> ContextOf(const std::vector<std::uint8_t>& bytes) {
    // Bytes shorter than a CONTEXT give no context, and longer ones are read only up to its size.
    // The copy into a local keeps an unaligned buffer from being read as a CONTEXT.
    if (bytes.size() < sizeof(CONTEXT)) return std::nullopt;
    CONTEXT context;
    memcpy(&context, bytes.data(), sizeof(context));
    return context;
}

ContextPointers PointersOfContext(const CONTEXT& context) {
#ifdef _WIN64
    // Picks the stack, frame and instruction pointers for the build's register width.
    return {context.Rsp, context.Rbp, context.Rip};
#else
    return {context.Esp, context.Ebp, context.Eip};
#endif
}

std::vector<RegisterValue> RegistersOf(const CONTEXT& c) {
#ifdef _WIN64
    return {{u"rax", c.Rax}, {u"rbx", c.Rbx}, {u"rcx", c.Rcx}, {u"rdx", c.Rdx}, {u"rsi", c.Rsi}, {u"rdi", c.Rdi},
            {u"r8", c.R8},   {u"r9", c.R9},   {u"r10", c.R10}, {u"r11", c.R11}, {u"r12", c.R12}, {u"r13", c.R13},
            {u"r14", c.R14}, {u"r15", c.R15}, {u"rip", c.Rip}, {u"rsp", c.Rsp}, {u"rbp", c.Rbp}};
#else
    return {{u"eax", c.Eax}, {u"ebx", c.Ebx}, {u"ecx", c.Ecx}, {u"edx", c.Edx}, {u"esi", c.Esi},
            {u"edi", c.Edi}, {u"eip", c.Eip}, {u"esp", c.Esp}, {u"ebp", c.Ebp}};
#endif
}

// The context buffer comes from its own pages: the system wants it aligned.
class PageContext {
public:
    // VirtualAlloc returns page-aligned memory, which meets CONTEXT's alignment. A null result
    // reaches the caller through get().
    PageContext()
        : context_(static_cast<CONTEXT*>(VirtualAlloc(nullptr, sizeof(CONTEXT), MEM_COMMIT, PAGE_READWRITE))) {}
    ~PageContext() {
        // Only a successful allocation is freed; MEM_RELEASE with size 0 frees the whole
        // allocation.
        if (context_) VirtualFree(context_, 0, MEM_RELEASE);
    }
    CONTEXT* get() const { return context_; }

private:
    CONTEXT* context_;
};

HANDLE OpenForReading(DWORD threadId) {
    // GetCurrentThread gives a pseudo-handle that always means the calling thread. Duplicating it
    // makes a real handle that ReadState's CloseHandle can close.
    if (threadId == GetCurrentThreadId()) {
        HANDLE thread = nullptr;
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        return thread;
    }
    // The first try also asks for suspend rights, which stopping the thread needs. When that is
    // refused, a handle that can only read registers and information is tried.
    HANDLE thread = OpenThreadById(threadId, THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION | THREAD_SUSPEND_RESUME);
    return thread ? thread : OpenThreadById(threadId, THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION);
}

bool CaptureRegisters(HANDLE thread, ThreadState& state) {
    PageContext context;
    if (!context.get()) return false;
    // Control and integer registers together hold the three pointers on both 32-bit and 64-bit.
    context.get()->ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_SEGMENTS;
    if (!GetThreadContext(thread, context.get())) return false;
    const ContextPointers pointers = PointersOfContext(*context.get());
    // The current stack pointer is the low end of the used stack; ReadState derives the top from
    // it.
    state.stackBottom = pointers.stackPointer;
    state.instructionPointer = pointers.instructionPointer;
    state.framePointer = pointers.framePointer;
    return true;
}

// Under Wine on a processor that software emulates (qemu's user-mode emulation, whose CPUID
// names the hypervisor "TCGTCGTCGTCG"), a thread that waits in the system never takes the
// signal that stops it: GetThreadContext then waits for good, and the late signal later loses
// the thread's own wake-up. There another thread's registers are not read at all.
bool StoppingThreadsIsSafe() {
    // The test runs once per process. Registers of other threads are read unless Wine is loaded
    // and CPUID reports a hypervisor (leaf 1, ECX bit 31) whose 12-character vendor name, from
    // leaf 0x40000000 in EBX, ECX and EDX, is the one named above.
    static const bool safe = [] {
        if (!SystemEntry(L"ntdll.dll", "wine_get_version", SystemLibraryUse::IfLoaded)) return true;
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || (ecx & (1u << 31)) == 0) return true;
        __cpuid(0x40000000, eax, ebx, ecx, edx);
        char vendor[12];
        memcpy(vendor, &ebx, 4);
        memcpy(vendor + 4, &ecx, 4);
        memcpy(vendor + 8, &edx, 4);
        return memcmp(vendor, "TCGTCGTCGTCG", sizeof(vendor)) != 0;
    }();
    return safe;
}

// Another thread's registers are read while it stands still for a moment.
bool ReadStoppedRegisters(HANDLE thread, ThreadState& state) {
    if (!StoppingThreadsIsSafe()) return false;
    // SuspendThread returns the previous suspend count, or -1 on failure. The registers are still
    // tried when it fails.
    const DWORD previous = SuspendThread(thread);
    const bool read = CaptureRegisters(thread, state);
    // The thread is resumed only if the suspend took effect, so its count ends where it was. A
    // previous count above zero means it was already suspended before this.
    if (previous != static_cast<DWORD>(-1)) {
        ResumeThread(thread);
        state.suspended = previous > 0;
    }
    return read;
}

std::optional<ThreadState> ReadState(DWORD threadId, std::uintptr_t knownStackPointer) {
    const bool self = threadId == GetCurrentThreadId();
    // The waiting-thread record is tried only for another thread with no known stack pointer; it
    // gives the state without opening or stopping the thread.
    if (knownStackPointer == 0 && !self) {
        // A thread waiting for its own exception's handling said where it stands.
        if (const std::optional<WaitingThread> waiting = WaitingThreadById(threadId)) {
            ThreadState state;
            state.stackBottom = waiting->stackPointer;
            state.instructionPointer = waiting->instructionPointer;
            state.framePointer = waiting->framePointer;
            state.stackTop = waiting->stackTop;
            state.priority = waiting->priority;
            return state;
        }
    }
    HANDLE thread = OpenForReading(threadId);
    if (!thread) return std::nullopt;
    ThreadState state;
    // A known stack pointer is taken as it is and no registers are read; the instruction and frame
    // pointers then stay at their defaults.
    state.stackBottom = knownStackPointer;
    const bool read =
        knownStackPointer != 0 || (self ? CaptureRegisters(thread, state) : ReadStoppedRegisters(thread, state));
    if (read) {
        // Example: a stack pointer in a region based at 0x00A00000 of size 0x00100000 gives a
        // stack top of 0x00B00000.
        state.stackTop = EndOfRegion(state.stackBottom);
        const int priority = GetThreadPriority(thread);
        // A failed priority query counts as normal priority, 0.
        state.priority = priority == THREAD_PRIORITY_ERROR_RETURN ? 0 : priority;
    }
    CloseHandle(thread);
    // A thread whose registers could not be read, or whose stack region cannot be queried, gives
    // no state.
    if (!read || state.stackTop == 0) return std::nullopt;
    return state;
}

// The stacks of threads waiting for their own exception's handling stay as they are until
// the wait ends, so each is walked once per wait however many reports list it (a burst of
// faults would otherwise walk every waiting thread again for each report).
class WaitingThreadWalks {
public:
    WalkResult Walk(const WalkRequest& request) {
        // Only a plain walk from a stack pointer can be kept. A request with a context, the
        // exception's thread or a prepared stack is walked every time, as is one whose stack
        // pointer is not at a known wait.
        const std::optional<std::uint64_t> wait =
            request.context || request.exceptThread || !request.preparedStack.empty()
                ? std::nullopt
                : WaitAtStackPointer(request.stackBottom);
        if (!wait) return crashreport::WalkStack(request);
        // The key holds the wait with the stack top, frame pointer, creator address and the three
        // display flags, so requests that differ in any of these are walked apart.
        const Key key{*wait,         request.stackTop,    request.framePointer, request.creatorAddr,
                      request.hideUgly, request.showRelAddrs, request.showRelLines};
        {
            // The lock is not held during the walk, so two reports may walk the same wait at once;
            // emplace then leaves the first stored result in place.
            std::lock_guard<std::mutex> lock(mutex_);
            if (const auto found = walks_.find(key); found != walks_.end()) return found->second;
        }
        WalkResult walk = crashreport::WalkStack(request);
        if (request.abort && request.abort->load()) return walk;  // cut short: not the whole walk
        std::lock_guard<std::mutex> lock(mutex_);
        // Waits end; their walks are let go wholesale now and then.
        if (walks_.size() >= kKeptWalks) walks_.clear();
        walks_.emplace(key, walk);
        return walk;
    }

private:
    using Key = std::tuple<std::uint64_t, std::uintptr_t, std::uintptr_t, std::uintptr_t, bool, bool, bool>;
    // Once the map holds this many walks, it is emptied before the next one is added.
    static constexpr std::size_t kKeptWalks = 256;
    std::mutex mutex_;
    std::map<Key, WalkResult> walks_;
};

class Win32ReportPlatform final : public ReportPlatform {
public:
    // Machine facts are gathered with the performance counter that was read at the reporter's
    // start.
    ReportHeaderFacts MachineFacts() override { return GatherMachineFacts(ProgramStartCounter()); }
    std::vector<std::uint32_t> ListProcessThreads() override {
        const std::vector<DWORD> threads = crashreport::ListProcessThreads();
        return {threads.begin(), threads.end()};
    }
    std::uint32_t MainThreadId() override { return crashreport::MainThreadId(); }
    std::vector<std::uint32_t> ReporterThreadIds() override {
        if (processTracing) return {};
        return {HandlingThreadId()};
    }
    ThreadIdentity DescribeThread(std::uint32_t threadId, bool includeInternal) override {
        const ThreadDescription description = crashreport::DescribeThread(threadId, includeInternal);
        return {description.text, reinterpret_cast<std::uintptr_t>(description.creatorAddress),
                description.creatorThreadId};
    }
    std::optional<ThreadState> ReadThreadState(std::uint32_t threadId, std::uintptr_t knownStackPointer) override {
        return ReadState(threadId, knownStackPointer);
    }
    std::optional<ContextPointers> PointersOf(const std::vector<std::uint8_t>& bytes) override {
        const auto context = ContextOf(bytes);
        if (!context) return std::nullopt;
        return PointersOfContext(*context);
    }
    std::uintptr_t RegionEnd(std::uintptr_t address) override { return EndOfRegion(address); }
    WalkResult WalkStack(const WalkRequest& request) override { return waitingWalks_.Walk(request); }
    std::u16string FormatCodeAddress(std::uintptr_t address, bool relAddrs, bool relLines) override {
        return crashreport::FormatCodeAddress(address, relAddrs, relLines);
    }
    std::uintptr_t CurrentExceptionAddress() override { return 0; }
    std::u16string CpuRegisters(const std::vector<std::uint8_t>& bytes) override {
        const auto context = ContextOf(bytes);
        // Bytes too short for a CONTEXT give empty text.
        return context ? CpuRegistersText(RegistersOf(*context), kAddressDigits) : std::u16string();
    }
    std::u16string StackDump(const std::vector<std::uint8_t>& bytes) override {
        const auto context = ContextOf(bytes);
        if (!context) return {};
        const std::uintptr_t stackPointer = PointersOfContext(*context).stackPointer;
        std::uint64_t end = EndOfRegion(stackPointer);
        // When the stack's region cannot be queried, the end falls back to the highest address for
        // the build's width.
        if (end == 0) end = sizeof(void*) == 8 ? ~0ull : 0xFFFFFFFFull;
        return StackDumpText(memory_, stackPointer, end, kAddressDigits);
    }
    bool DisassemblerAvailable() override { return true; }
    std::u16string Disassembly(std::uintptr_t functionStart, std::uintptr_t crashAddress, bool formatted,
                               int limit) override {
        x86::DisassemblyOptions options;
        options.mode = kCodeMode;
        options.formatted = formatted;
        options.limit = limit;
        // Each address of the listing is looked up in the module symbols, so the listing can give
        // source lines.
        options.lineOf = [](std::uint64_t address) {
            return static_cast<int>(symbols::SourceLineAt(static_cast<std::uintptr_t>(address)));
        };
        const std::string listing = x86::GetCleartextDisAsm(memory_, functionStart, crashAddress, options);
        // Each byte of the listing becomes one UTF-16 unit, which leaves ASCII text unchanged.
        return std::u16string(listing.begin(), listing.end());
    }
    bool IsHandlingThread() override { return GetCurrentThreadId() == HandlingThreadId(); }
    bool LoaderLockHeld() override { return brevant::LoaderLockHeld(250); }
    std::unique_ptr<BackgroundWork> StartCompletionThread(std::function<void()> work) override {
        return StartReporterThread(std::move(work));
    }
    std::unique_ptr<PleaseWaitBox> CreatePleaseWaitBox(const std::u16string& title,
                                                       const std::u16string& text) override {
        return CreatePleaseWaitWindow(title, text);
    }

private:
    // Reads this process's memory for stack dumps and disassembly.
    ProcessMemoryReader memory_;
    // Kept across reports, so walks of waiting threads are shared by every report of the process.
    WaitingThreadWalks waitingWalks_;
};

}  // namespace

void SetProcessTracing(bool tracing) {
    // Atomic because the tracing thread sets it while other threads may call ReporterThreadIds.
    processTracing = tracing;
}

ReportPlatform& ProcessReportPlatform() {
    static auto* platform = new Win32ReportPlatform;  // never destroyed: reports may be made while the program ends
    return *platform;
}

}  // namespace brevant::crashreport
