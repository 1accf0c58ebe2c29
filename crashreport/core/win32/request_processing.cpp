#include "crashreport/core/win32/request_processing.h"

#include <cstring>
#include <vector>

#include "base/win32/wide_text.h"
#include "crashreport/core/handler_lists.h"
#include "crashreport/core/process_exception.h"
#include "crashreport/core/report_delivery.h"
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

CrashExceptionFacts FactsOf(const HandleRequest& request) {
    CrashExceptionFacts facts;
    facts.type = request.exceptType;
    void* object = reinterpret_cast<void*>(request.exceptObject);
    facts.object = DescribeObject(object, ThrownObjectType(object));
    facts.address = request.exceptAddress;
    facts.canContinue = request.canContinue;
    facts.crashedThreadId = request.threadId ? request.threadId : GetCurrentThreadId();
    facts.stackPointer = request.stackPointer;
    facts.framePointer = request.framePointer;
    if (request.context) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(request.context);
        facts.context.assign(bytes, bytes + sizeof(CONTEXT));
    }
    facts.osRecord.assign(request.osRecord, request.osRecord + sizeof(request.osRecord));
    facts.source = request.source;
    // The stack as the object's throw left it, when it was copied then: by the time a caught or
    // rethrown exception is reported, the frames below its handler are gone. An operating-system
    // exception has none; it is walked from its context.
    facts.preparedStack = PreparedCallStackOf(object);
    facts.relatedObject = reinterpret_cast<void*>(request.relatedObject);
    facts.package = request.package;
    // The crashed thread waits while its exception is handled, so its list can be read.
    if (request.innerChain) facts.inner = *reinterpret_cast<const std::vector<InnerExceptionInfo>*>(request.innerChain);
    return facts;
}

ModuleHandle SettingsModuleFor(std::uintptr_t address) {
    RefPtr<CrashSettings> settings = SettingsForAddress(reinterpret_cast<const void*>(address));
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
        CrashExceptionFacts facts = FactsOf(request);
        const ModuleHandle module = SettingsModuleFor(facts.address);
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
    std::wstring command = commandLine ? commandLine : GetCommandLineW();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                       &started)) {
        SharedObjectSecurity security(4);
        HANDLE block = CreateFileMappingW(INVALID_HANDLE_VALUE, security.Attributes(), PAGE_READWRITE, 0,
                                          RestartHandOff::kBytes, RestartBlockName(started.dwProcessId).c_str());
        if (block) {
            RestartHandOff handOff;
            handOff.oldProcessId = GetCurrentProcessId();
            HANDLE duplicate = nullptr;
            DuplicateHandle(GetCurrentProcess(), block, started.hProcess, &duplicate, 0, FALSE, DUPLICATE_SAME_ACCESS);
            handOff.duplicatedHandle = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(duplicate));
            handOff.history = ProcessExceptTimeHistory();
            if (void* view = MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, RestartHandOff::kBytes)) {
                auto bytes = handOff.ToBytes();
                std::memcpy(view, bytes.data(), bytes.size());
                UnmapViewOfFile(view);
            }
        }
        ResumeThread(started.hThread);
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
    }
    TerminateProcess(GetCurrentProcess(), kExitRestart);
    ExitProcess(kExitRestart);
}

void TakeOverFromRestartedInstance() {
    HANDLE block = OpenFileMappingW(FILE_MAP_READ, FALSE, RestartBlockName(GetCurrentProcessId()).c_str());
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
