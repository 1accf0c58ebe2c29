/*
 * Lists the running processes. QueryProcessRecords takes one system-wide snapshot with
 * NtQuerySystemInformation and parses it into records. MakeProcessEntries then asks RunningSystem
 * for each process's image path, priority class and GUI object counts, and ProcessListText turns
 * the entries into text. The three system entries are each looked up once and kept in function
 * statics, and RunningSystem answers nullopt for a process it cannot open.
 */
#include <windows.h>

#include <span>

#include "base/win32/system_functions.h"
#include "base/win32/wide_text.h"
#include "crashreport/report/process_entries.h"
#include "crashreport/report/process_records.h"
#include "crashreport/report/win32/system_lists.h"

namespace brevant::crashreport {

namespace {

using NtQuerySystemInformationFunction = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
using GetModuleFileNameExFunction = DWORD(WINAPI*)(HANDLE, HMODULE, wchar_t*, DWORD);
using GetGuiResourcesFunction = DWORD(WINAPI*)(HANDLE, DWORD);

constexpr ULONG kSystemProcessInformation = 5;
constexpr DWORD kGdiObjects = 0;
constexpr DWORD kUserObjects = 1;

// Looked up once and kept for the life of the process; every thread sees the same value.
NtQuerySystemInformationFunction NtQuerySystemInformationEntry() {
    static const auto entry =
        SystemFunction<NtQuerySystemInformationFunction>(L"ntdll.dll", "NtQuerySystemInformation");
    return entry;
}
GetModuleFileNameExFunction GetModuleFileNameExEntry() {
    static const auto entry = SystemFunction<GetModuleFileNameExFunction>(L"psapi.dll", "GetModuleFileNameExW");
    return entry;
}
GetGuiResourcesFunction GetGuiResourcesEntry() {
    static const auto entry = SystemFunction<GetGuiResourcesFunction>(L"user32.dll", "GetGuiResources");
    return entry;
}

// A zero-filled buffer of the local heap, freed with its owner.
class LocalBuffer {
public:
    explicit LocalBuffer(std::uint32_t size) : memory_(LocalAlloc(LMEM_ZEROINIT, size)), size_(size) {}
    ~LocalBuffer() {
        if (memory_ != nullptr) LocalFree(memory_);
    }
    LocalBuffer(const LocalBuffer&) = delete;
    LocalBuffer& operator=(const LocalBuffer&) = delete;

    void* Data() const { return memory_; }
    // A failed allocation reports size 0, so a null buffer is never passed along with a size.
    std::uint32_t Size() const { return memory_ != nullptr ? size_ : 0; }

private:
    HLOCAL memory_;
    std::uint32_t size_;
};

std::vector<ProcessRecord> QueryProcessRecords() {
    const NtQuerySystemInformationFunction query = NtQuerySystemInformationEntry();
    if (query == nullptr) return {};
    ULONG needed = 0;
    // The first call, with no buffer, only learns the size needed; its status is ignored.
    query(kSystemProcessInformation, nullptr, 0, &needed);
    // Each candidate size from ProcessBufferSizes gets a fresh buffer. A failed allocation moves
    // on to the next size, and a call that fails for every size gives an empty list.
    for (const std::uint32_t size : ProcessBufferSizes(needed)) {
        LocalBuffer buffer(size);
        if (buffer.Data() == nullptr) continue;
        // A non-negative status is success. The records are read while the buffer is still alive,
        // and the buffer's own address and the pointer size are passed along with its bytes.
        if (query(kSystemProcessInformation, buffer.Data(), buffer.Size(), nullptr) >= 0) {
            const auto* bytes = static_cast<const std::uint8_t*>(buffer.Data());
            return ReadProcessRecords(std::span(bytes, buffer.Size()), reinterpret_cast<std::uintptr_t>(bytes),
                                      sizeof(void*));
        }
    }
    return {};
}

// A process handle closed with its owner; empty when the process cannot be opened.
class OpenedProcess {
public:
    // OpenProcess returns null on failure, which leaves the object empty.
    OpenedProcess(std::uint32_t processId, DWORD access) : handle_(OpenProcess(access, FALSE, processId)) {}
    ~OpenedProcess() {
        if (handle_ != nullptr) CloseHandle(handle_);
    }
    OpenedProcess(const OpenedProcess&) = delete;
    OpenedProcess& operator=(const OpenedProcess&) = delete;

    HANDLE Handle() const { return handle_; }

private:
    HANDLE handle_;
};

class RunningSystem : public ProcessFacts {
public:
    // The system's record of the image comes first: it needs the least access and also
    // answers where reading the other process's module list does not (a 32-bit process
    // asking under WoW64).
    std::optional<std::u16string> MainModuleFileName(std::uint32_t processId) const override {
        if (const OpenedProcess process(processId, PROCESS_QUERY_LIMITED_INFORMATION); process.Handle() != nullptr) {
            wchar_t name[MAX_PATH];
            DWORD length = MAX_PATH;
            // Length goes in as the buffer size and comes back as the characters written, without
            // the terminating zero.
            if (QueryFullProcessImageNameW(process.Handle(), 0, name, &length) && length > 0)
                return FromWide(std::wstring_view(name, length));
        }
        const GetModuleFileNameExFunction moduleFileName = GetModuleFileNameExEntry();
        if (moduleFileName == nullptr) return std::nullopt;
        // The fallback needs more access and reads the main module's name by passing a null module
        // handle.
        const OpenedProcess process(processId, PROCESS_QUERY_INFORMATION | PROCESS_VM_READ);
        if (process.Handle() == nullptr) return std::nullopt;
        wchar_t name[MAX_PATH];
        const DWORD length = moduleFileName(process.Handle(), nullptr, name, MAX_PATH);
        if (length == 0) return std::nullopt;
        // A length at MAX_PATH means the name was cut; the view never reaches past the buffer.
        return FromWide(std::wstring_view(name, length < MAX_PATH ? length : MAX_PATH));
    }

    std::optional<ProcessDetails> Details(std::uint32_t processId) const override {
        const OpenedProcess process(processId, PROCESS_QUERY_INFORMATION);
        if (process.Handle() == nullptr) return std::nullopt;
        ProcessDetails details;
        // GetPriorityClass returns 0 on failure, and that 0 is stored as it is.
        details.priorityClass = static_cast<std::int32_t>(GetPriorityClass(process.Handle()));
        // Without the user32 entry, both GUI object counts keep their defaults.
        if (const GetGuiResourcesFunction guiResources = GetGuiResourcesEntry()) {
            details.gdiObjects = guiResources(process.Handle(), kGdiObjects);
            details.userObjects = guiResources(process.Handle(), kUserObjects);
        }
        return details;
    }

    std::u16string SystemDirectory() const override {
        wchar_t folder[MAX_PATH];
        const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
        // A result of MAX_PATH or more is the size that would be needed, so a folder that does not
        // fit gives empty text, as does a failure returning 0.
        return length < MAX_PATH ? FromWide(std::wstring_view(folder, length)) : std::u16string();
    }
};

}  // namespace

std::u16string ListRunningProcesses() {
    return ProcessListText(MakeProcessEntries(QueryProcessRecords(), RunningSystem()));
}

}  // namespace brevant::crashreport
