/*
 * Turns handling requests into crash exceptions, gets them handled, and ends or restarts the
 * process. ProcessRequest reads the request's pointers directly in this process through
 * Win32RequestReader. It then picks the settings module for the faulting address and passes the
 * exception to the context that InstallHandlingContext stored. RestartProcess starts a new
 * instance suspended and leaves it a named shared block holding the old process id and the
 * exception time history. In the new instance, TakeOverFromRestartedInstance reads that block,
 * waits for the old process to end and adopts the history. Both sides build the block's name from
 * the new process's id.
 */
#include "crashreport/core/win32/request_processing.h"

#include <cstring>
#include <vector>

#include "base/win32/wide_text.h"
#include "crashreport/core/handler_lists.h"
#include "crashreport/core/process_exception.h"
#include "crashreport/core/report_delivery.h"
#include "crashreport/core/request_facts.h"
#include "crashreport/core/win32/dispatch_exception.h"
#include "crashreport/core/win32/exception_objects.h"
#include "crashreport/core/win32/freeze_watch.h"
#include "crashreport/core/win32/message_window.h"
#include "crashreport/core/win32/raise_records.h"
#include "crashreport/settings/win32/settings_lookup.h"
#include "base/win32/shared_object_security.h"
#include "crashreport/core/win32/sync_call.h"
#include "crashreport/core/win32/thread_pausing.h"
#include "crashreport/core/win32/thread_registry.h"
#include "crashreport/settings/win32/win32_settings_host.h"

namespace brevant::crashreport {

namespace {

constexpr UINT kExitClose = 1;
constexpr UINT kExitRestart = 2;

// The request's pointers, read in the process that wrote them.
class Win32RequestReader final : public RequestReader {
public:
    ExceptionObjectInfo DescribeObject(std::uintptr_t address) override {
        void* object = reinterpret_cast<void*>(address);
        return crashreport::DescribeObject(object, ThrownObjectType(object));
    }
    std::string PreparedCallStackOf(std::uintptr_t object) override {
        return crashreport::PreparedCallStackOf(reinterpret_cast<const void*>(object));
    }
    std::vector<std::uint8_t> ContextBytes(std::uintptr_t context) override {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(context);
        // Copies exactly sizeof(CONTEXT) bytes from the address, so the request must point at a
        // whole CONTEXT in this process.
        return {bytes, bytes + sizeof(CONTEXT)};
    }
    std::vector<InnerExceptionInfo> InnerChain(std::uintptr_t chain) override {
        // Returns a copy of the vector at that address; the vector itself stays with whoever wrote
        // the request.
        return *reinterpret_cast<const std::vector<InnerExceptionInfo>*>(chain);
    }
    std::uint32_t CurrentThreadId() override { return GetCurrentThreadId(); }
};

ModuleHandle SettingsModuleFor(std::uintptr_t address) {
    RefPtr<CrashSettings> settings = SettingsForAddress(reinterpret_cast<const void*>(address));
    // Fallback order: the settings covering the address, then the linked settings, then the crash
    // reporter's own module when neither is valid.
    if (!settings || !settings->IsValid()) settings = FindLinkedSettings();
    return settings && settings->IsValid() ? settings->Module() : CrashReporterModule();
}

std::wstring RestartBlockName(DWORD processId) {
    return ToWide(u"QuarrexRestart" + ProcessIdSuffix(processId));
}

HandlingContext* installedContext = nullptr;

}  // namespace

void InstallHandlingContext(HandlingContext& context) {
    installedContext = &context;
}

ExceptTimeHistory& ProcessExceptTimeHistory() {
    static ExceptTimeHistory history;
    return history;
}

void ProcessRequest(const HandleRequest& request) {
    try {
        Win32RequestReader reader;
        CrashExceptionFacts facts = FactsFromRequest(request, reader);
        const ModuleHandle module = SettingsModuleFor(facts.address);
        // Without an installed context, the facts read above are dropped and the request goes
        // unhandled.
        if (!installedContext) return;
        RefPtr<CrashException> exc = NewException(*installedContext, ProcessSettingsHost(), module, std::move(facts));
        ProcessException(*installedContext, *exc);
    } catch (...) {
        // The faulting thread goes on whatever happened here.
    }
}

void TerminateWithExitCode() {
    TerminateProcess(GetCurrentProcess(), kExitClose);
    ExitProcess(kExitClose);  // not reached: TerminateProcess on the own process does not return
}

void RestartProcess(const wchar_t* commandLine) {
    // A null argument restarts with this process's own command line. The copy is needed because
    // CreateProcessW may write into the buffer it is given.
    std::wstring command = commandLine ? commandLine : GetCommandLineW();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    // The new instance starts suspended, so the shared block exists before it can run
    // TakeOverFromRestartedInstance and look for it.
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                       &started)) {
        SharedObjectSecurity security(4);
        HANDLE block = CreateFileMappingW(INVALID_HANDLE_VALUE, security.Attributes(), PAGE_READWRITE, 0,
                                          RestartHandOff::kBytes, RestartBlockName(started.dwProcessId).c_str());
        if (block) {
            RestartHandOff handOff;
            handOff.oldProcessId = GetCurrentProcessId();
            HANDLE duplicate = nullptr;
            // A handle inside the new process keeps the mapping alive after this process ends; the
            // new instance closes it once it has read the block.
            DuplicateHandle(GetCurrentProcess(), block, started.hProcess, &duplicate, 0, FALSE, DUPLICATE_SAME_ACCESS);
            handOff.duplicatedHandle = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(duplicate));
            handOff.history = ProcessExceptTimeHistory();
            if (void* view = MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, RestartHandOff::kBytes)) {
                auto bytes = handOff.ToBytes();
                std::memcpy(view, bytes.data(), bytes.size());
                UnmapViewOfFile(view);
            }
        }
        // The new instance is resumed even when no block could be made; it then finds nothing and
        // starts without inherited history.
        ResumeThread(started.hThread);
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
    }
    TerminateProcess(GetCurrentProcess(), kExitRestart);
    ExitProcess(kExitRestart);
}

void TakeOverFromRestartedInstance() {
    HANDLE block = OpenFileMappingW(FILE_MAP_READ, FALSE, RestartBlockName(GetCurrentProcessId()).c_str());
    // No block means this process was not started by RestartProcess.
    if (block == nullptr) return;
    if (const void* view = MapViewOfFile(block, FILE_MAP_READ, 0, 0, RestartHandOff::kBytes)) {
        RestartHandOff handOff = RestartHandOff::FromBytes(static_cast<const std::uint8_t*>(view));
        UnmapViewOfFile(view);
        if (handOff.duplicatedHandle)
            CloseHandle(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(handOff.duplicatedHandle)));
        if (HANDLE old = OpenProcess(SYNCHRONIZE, FALSE, handOff.oldProcessId)) {
            WaitForSingleObject(old, INFINITE);
            CloseHandle(old);
        }
        ProcessExceptTimeHistory() = handOff.history;
    }
    CloseHandle(block);
}

}  // namespace brevant::crashreport
