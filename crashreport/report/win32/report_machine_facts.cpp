/*
 * Gathers the header facts about the user, the operating system, the hardware and this process, in
 * that order, after stamping the local time. Each fact is read inside Guarded, so an exception
 * from one gather leaves that field at its default while the others are still filled in. Registry
 * reads go through RegistryText, and the drive, processor and session helpers each feed single
 * fields of the ReportHeaderFacts that GatherMachineFacts returns.
 */
#include "crashreport/report/win32/report_machine_facts.h"

#include <windows.h>

#include <functional>
#include <string>

#include "base/path_names.h"
#include "base/win32/system_functions.h"
#include "base/win32/wide_text.h"
#include "crashreport/report/operating_system_description.h"
#include "crashreport/report/win32/file_version_text.h"
#include "crashreport/report/win32/operating_system_facts.h"

// The C runtime's argument count, read to tell whether any arguments followed the program name.
extern "C" int __argc;

namespace brevant::crashreport {

namespace {

template <typename Gather>
void Guarded(Gather gather) {
    // Every exception is swallowed; whatever the gather had already written before throwing stays
    // in the facts.
    try {
        gather();
    } catch (...) {
        // This fact stays out of the header.
    }
}

std::u16string Text(const wchar_t* text, std::size_t length) {
    return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

std::u16string Text(const wchar_t* text) {
    return Text(text, wcslen(text));
}

std::u16string RegistryText(HKEY root, const wchar_t* key, const wchar_t* value) {
    wchar_t buffer[512] = {};
    // The size leaves room for one character and the buffer starts zeroed, so the text read ends
    // in a zero that wcslen can find.
    DWORD size = sizeof(buffer) - sizeof(wchar_t);
    // Only string values are accepted, and RRF_NOEXPAND returns an expandable string with its
    // variables left as stored.
    if (RegGetValueW(root, key, value, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, buffer, &size) !=
        ERROR_SUCCESS) {
        return {};
    }
    return Text(buffer);
}

std::u16string ProcessorName(int number) {
    // Each processor has a numbered subkey; a missing one gives empty text, which the counting
    // below relies on.
    const std::wstring key = L"hardware\\description\\system\\centralProcessor\\" + std::to_wstring(number);
    return CollapsedBlanks(RegistryText(HKEY_LOCAL_MACHINE, key.c_str(), L"ProcessorNameString"));
}

// The first processor number without a name, probing blocks of sixteen first.
int ProcessorCount() {
    int block = 0;
    while (block + 16 <= 256 && !ProcessorName(block + 16).empty()) block += 16;
    // Block is taken to have a name, so counting resumes just past it: 17, 18 and 19 have names
    // and 20 does not, giving 20; the cap of 256 bounds both loops.
    int count = block + 1;
    while (count < 256 && !ProcessorName(count).empty()) ++count;
    return count;
}

LocalDateTime FromSystemTime(const SYSTEMTIME& time) {
    return {time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond, time.wMilliseconds};
}

bool UserIsAdministrator() {
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  &administrators)) {
        return false;
    }
    BOOL member = FALSE;
    // A null token checks the calling thread's own token; a failed check counts as not a member.
    if (!CheckTokenMembership(nullptr, administrators, &member)) member = FALSE;
    FreeSid(administrators);
    return member != FALSE;
}

std::optional<DriveSpace> FreeSpaceOf(const std::u16string& path) {
    // Only paths that start with a drive letter and colon have a root to ask; network paths and
    // empty text give no entry.
    if (path.size() < 2 || path[1] != u':') return std::nullopt;
    const wchar_t root[] = {static_cast<wchar_t>(path[0]), L':', L'\\', 0};
    ULARGE_INTEGER free{};
    // The fourth argument receives the volume's total free bytes, not the part open to this user.
    if (!GetDiskFreeSpaceExW(root, nullptr, nullptr, &free)) return std::nullopt;
    return DriveSpace{path[0], free.QuadPart};
}

std::vector<DriveSpace> FreeDiskSpace(const std::u16string& executable) {
    wchar_t windows[MAX_PATH + 1] = {};
    // On failure the zeroed buffer stays empty, and FreeSpaceOf then skips the Windows drive.
    GetWindowsDirectoryW(windows, MAX_PATH);
    std::vector<DriveSpace> drives;
    const std::u16string windowsPath = Text(windows);
    if (auto space = FreeSpaceOf(windowsPath)) drives.push_back(*space);
    // The executable's drive is added as a second entry only when ExecutableOnOtherDrive holds.
    if (ExecutableOnOtherDrive(executable, windowsPath)) {
        if (auto space = FreeSpaceOf(executable)) drives.push_back(*space);
    }
    return drives;
}

void AddAddressSpaceFacts(ReportHeaderFacts& facts) {
    std::uint64_t allocated = 0, largestFree = 0;
    MEMORY_BASIC_INFORMATION region;
    std::uintptr_t address = 0;
    // Walks the address space region by region from address 0. It sums committed memory that is
    // not a mapped image and keeps the largest free region.
    while (VirtualQuery(reinterpret_cast<void*>(address), &region, sizeof(region)) == sizeof(region)) {
        if (region.State == MEM_COMMIT && region.Type != MEM_IMAGE) allocated += region.RegionSize;
        if (region.State == MEM_FREE && region.RegionSize > largestFree) largestFree = region.RegionSize;
        const std::uintptr_t next = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
        // Stops when the next base does not move forward, as at the top of the address space where
        // the sum wraps.
        if (next <= address) break;
        address = next;
    }
    facts.allocatedBytes = allocated;
    facts.largestFreeBlock = largestFree;
}

std::optional<std::u16string> DisplayMode() {
    using EnumSettings = BOOL(WINAPI*)(LPCWSTR, DWORD, DEVMODEW*);
    static const auto enumSettings = SystemFunction<EnumSettings>(L"user32.dll", "EnumDisplaySettingsW");
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    if (!enumSettings || !enumSettings(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return std::nullopt;
    return DisplayModeText(mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel);
}

// The process runs in a remote session: the system says so, or its session is not the one
// that shows on the machine's own screen.
bool InRemoteSession() {
    using GetSystemMetricsFunction = int(WINAPI*)(int);
    const auto metrics =
        SystemFunction<GetSystemMetricsFunction>(L"user32.dll", "GetSystemMetrics", SystemLibraryUse::IfLoaded);
    if (metrics && metrics(SM_REMOTESESSION) != 0) return true;
    DWORD glassSession = 0, size = sizeof(glassSession), session = 0;
    // GlassSessionID names the session shown on the machine's own screen. If it or this process's
    // session cannot be read, the process is not called remote.
    return RegGetValueW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Terminal Server", L"GlassSessionID",
                        RRF_RT_REG_DWORD, nullptr, &glassSession, &size) == ERROR_SUCCESS &&
           ProcessIdToSessionId(GetCurrentProcessId(), &session) && session != glassSession;
}

std::optional<std::u16string> RemoteClientName() {
    using QueryFunction = BOOL(WINAPI*)(HANDLE, DWORD, int, LPWSTR*, DWORD*);
    using FreeFunction = void(WINAPI*)(void*);
    const ScopedSystemLibrary wtsapi(L"wtsapi32.dll");
    if (!wtsapi.Loaded()) return std::nullopt;
    const auto query = wtsapi.Entry<QueryFunction>("WTSQuerySessionInformationW");
    const auto release = wtsapi.Entry<FreeFunction>("WTSFreeMemory");
    std::optional<std::u16string> name;
    LPWSTR buffer = nullptr;
    DWORD bytes = 0;
    constexpr int kClientName = 10;  // WTSClientName
    // A null server handle and a session of -1 ask about the current session on the local machine;
    // the buffer is released whether or not a name is kept.
    if (query && release && query(nullptr, static_cast<DWORD>(-1), kClientName, &buffer, &bytes) && buffer) {
        if (bytes >= 2) name = Text(buffer);
        release(buffer);
    }
    return name;
}

void AddUserFacts(ReportHeaderFacts& facts) {
    Guarded([&] {
        wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
        DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
        // On success, length holds the characters copied, without the terminating zero.
        if (GetComputerNameW(name, &length)) facts.computerName = Text(name, length);
    });
    Guarded([&] {
        if (InRemoteSession()) facts.wtsClientName = RemoteClientName();
    });
    Guarded([&] {
        wchar_t name[257];
        DWORD length = 257;
        // Here the returned length counts the zero too, so the name is measured with wcslen
        // instead.
        if (GetUserNameW(name, &length)) facts.userName = Text(name);
        facts.userIsAdministrator = UserIsAdministrator();
    });
    Guarded([&] {
        const wchar_t* key = L"Software\\Microsoft\\Windows NT\\CurrentVersion";
        const std::u16string owner = RegistryText(HKEY_LOCAL_MACHINE, key, L"RegisteredOwner");
        // An empty owner leaves the field as it was, while the organization is assigned even when
        // empty.
        if (!owner.empty()) facts.registeredOwner = owner;
        facts.registeredOrganization = RegistryText(HKEY_LOCAL_MACHINE, key, L"RegisteredOrganization");
    });
}

void AddSystemFacts(ReportHeaderFacts& facts, std::int64_t programStartCounter) {
    Guarded([&] {
        const OperatingSystemFacts system = ReadOperatingSystemFacts();
        facts.operatingSystem = OperatingSystemDescription(system);
        facts.osBuild = system.build;
    });
    Guarded([&] {
        wchar_t language[128];
        if (GetLocaleInfoW(GetSystemDefaultLCID(), LOCALE_SENGLANGUAGE, language, 128) > 0) {
            facts.systemLanguage = Text(language);
        }
    });
    Guarded([&] {
        LARGE_INTEGER counter, frequency;
        if (QueryPerformanceCounter(&counter) && QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0) {
            // Whole seconds of the counter's value; the frequency check above keeps both divisions
            // from dividing by zero.
            facts.systemUpSeconds = counter.QuadPart / frequency.QuadPart;
            if (const std::int64_t start = programStartCounter; start != 0) {
                // Multiplying before dividing keeps millisecond precision: counter 5,000,000,
                // start 2,000,000 and frequency 10,000,000 give 3,000,000 * 1000 / 10,000,000 =
                // 300.
                facts.programUpMilliseconds = (counter.QuadPart - start) * 1000 / frequency.QuadPart;
            }
        }
    });
    Guarded([&] {
        const std::u16string name = ProcessorName(0);
        if (name.empty()) return;
        facts.processorName = name;
        // The count is looked for only when processor 0 has a name, which ProcessorCount takes as
        // given.
        facts.processorCount = ProcessorCount();
    });
    Guarded([&] {
        MEMORYSTATUSEX memory{};
        memory.dwLength = sizeof(memory);
        if (!GlobalMemoryStatusEx(&memory)) return;
        facts.freePhysicalBytes = memory.ullAvailPhys;
        facts.totalPhysicalBytes = memory.ullTotalPhys;
    });
    Guarded([&] { facts.displayMode = DisplayMode(); });
    Guarded([&] {
        wchar_t separator[8];
        if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) > 0 && separator[0]) {
            facts.decimalSeparator = static_cast<char16_t>(separator[0]);
        }
    });
}

void AddProcessFacts(ReportHeaderFacts& facts) {
    facts.processId = GetCurrentProcessId();
    Guarded([&] { AddAddressSpaceFacts(facts); });
    Guarded([&] {
        if (__argc > 1) facts.commandLine = Text(GetCommandLineW());
    });
    const std::u16string executable = ModulePath(nullptr);
    // Runs even when the module path is empty, so the Windows drive can still be reported.
    Guarded([&] { facts.freeDiskSpace = FreeDiskSpace(executable); });
    if (executable.empty()) return;
    facts.executable = FileNameOf(executable);
    Guarded([&] {
        WIN32_FILE_ATTRIBUTE_DATA data;
        FILETIME local;
        SYSTEMTIME time;
        if (GetFileAttributesExW(reinterpret_cast<const wchar_t*>(executable.c_str()), GetFileExInfoStandard, &data) &&
            FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &time)) {
            facts.fileTime = FileTimeFact{FromSystemTime(time), true};
        }
    });
    Guarded([&] {
        const std::u16string version = FileVersionText(executable);
        if (!version.empty()) facts.version = version;
    });
    Guarded([&] {
        // GetModuleHandleW finds the library only if the process already has it loaded; otherwise
        // no version is read.
        if (HMODULE bde = GetModuleHandleW(L"idapi32.dll")) facts.bdeVersion = FileVersionText(ModulePath(bde));
    });
    facts.compiledWith = CompiledWithText(__VERSION__, sizeof(void*) == 8);
}

}  // namespace

ReportHeaderFacts GatherMachineFacts(std::int64_t programStartCounter) {
    ReportHeaderFacts facts;
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Taken first, so the exception time is read before the slower gathers below.
    facts.exceptionTime = FromSystemTime(now);
    AddUserFacts(facts);
    AddSystemFacts(facts, programStartCounter);
    AddProcessFacts(facts);
    return facts;
}

}  // namespace brevant::crashreport
