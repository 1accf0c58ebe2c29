/*
 * Saves a report into a report file. The file is opened exclusively, with its missing folders
 * created first, and opening retries while another process holds it. The fallback path is tried
 * when UsesReportFileFallback asks for it. SaveIntoOpenReportFile then reads the whole file and
 * merges the stored reports with the new one through MergeStoredReports and the settings' rules.
 * It appends the new report's bytes and rewrites only the part that changed.
 */
#include "crashreport/delivery/win32/report_file_saving.h"

#include <windows.h>

#include <optional>

#include "base/path_names.h"
#include "base/win32/wide_text.h"
#include "crashreport/delivery/report_file_location.h"
#include "crashreport/report/report_file.h"
#include "crashreport/report/win32/win32_placeholder_environment.h"

namespace brevant::crashreport {

namespace {

constexpr DWORD kSharingWaitMs = 2000;
constexpr DWORD kRetryStepMs = 50;

// Every missing folder of the path, outermost first.
void CreateFolders(const std::u16string& path) {
    // The search starts at index 3 to skip a drive root such as "C:\". "C:\a\b\r.txt" creates
    // "C:\a", then "C:\a\b". Errors are ignored, since the folders may already exist.
    for (std::size_t slash = path.find(u'\\', 3); slash != std::u16string::npos; slash = path.find(u'\\', slash + 1)) {
        CreateDirectoryW(Wide(path.substr(0, slash)), nullptr);
    }
}

HANDLE OpenExclusively(const std::u16string& path) {
    CreateFolders(path);
    const DWORD start = GetTickCount();
    while (true) {
        // Share mode 0 shuts out every other opener while the report is merged; OPEN_ALWAYS
        // creates an empty file when none exists.
        HANDLE file = CreateFileW(Wide(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        // Only sharing violations are retried, every 50 ms for up to 2000 ms, about 40 tries. The
        // unsigned subtraction keeps working across the tick counter's wrap.
        if (GetLastError() != ERROR_SHARING_VIOLATION || GetTickCount() - start >= kSharingWaitMs) {
            return INVALID_HANDLE_VALUE;
        }
        Sleep(kRetryStepMs);
    }
}

}  // namespace

std::u16string ReportFileFallbackPath(ICrashModuleSettings& settings) {
    std::u16string path = ReportFileFallbackPattern(settings.GetBugReportFile(), ModulePath(nullptr));
    Win32PlaceholderEnvironment environment([&settings](ModuleHandle) { return settings.VersionVar(); });
    // The path's placeholders are expanded, with the version taken from the settings.
    ExpandPlaceholders(environment, settings.Module(), path, u"%exceptClass%", u"%errorDetails%", u"%bugReport%",
                       u"%exceptMsg%");
    return WithoutColonsPastDrive(std::move(path));
}

std::u16string SavedReportFilePath(ICrashModuleSettings& settings) {
    return SavedReportFilePath(settings.GetBugReportFile(), ModulePath(nullptr));
}

namespace {

std::optional<std::string> ReadAll(HANDLE file) {
    LARGE_INTEGER size;
    // A file over 0x40000000 bytes (1 GiB) counts as unreadable, so nothing is saved.
    if (!GetFileSizeEx(file, &size) || size.QuadPart > 0x40000000) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    // An empty file gives an empty string without calling ReadFile.
    if (!bytes.empty() &&
        (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size())) {
        return std::nullopt;
    }
    return bytes;
}

// The file made to hold `after`, writing only from where it differs from what it held.
bool WriteChanges(HANDLE file, const std::string& before, const std::string& after) {
    // If before is "abcX" and after is "abcYZ", from is 3, and "YZ" is written at offset 3.
    const std::size_t from = UnchangedLength(before, after);
    LARGE_INTEGER offset;
    offset.QuadPart = static_cast<LONGLONG>(from);
    if (!SetFilePointerEx(file, offset, nullptr, FILE_BEGIN)) return false;
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(after.size() - from);
    if (size > 0 && (!WriteFile(file, after.data() + from, size, &written, nullptr) || written != size)) return false;
    // Cutting a file costs the file system more than writing it: only a file that shrank is cut.
    return after.size() >= before.size() || SetEndOfFile(file) != FALSE;
}

ReportFileRules RulesOf(ICrashModuleSettings& settings) {
    ReportFileRules rules;
    rules.append = settings.GetAppendBugReports();
    rules.noDupExcepts = settings.GetNoDupExcepts();
    rules.noDupFreezes = settings.GetNoDupFreezes();
    rules.dupExceptDef = settings.GetDupExceptDef();
    rules.dupFreezeDef = settings.GetDupFreezeDef();
    rules.sizeLimit = settings.GetBugReportFileSize();
    return rules;
}

}  // namespace

bool SaveReportFile(const std::u16string& fileName, const std::u16string& report, ICrashModuleSettings& settings,
                    bool automatic) {
    if (report.empty()) return false;
    // ReportFileTargetOf decides from whether a name was given and whether the save is automatic.
    const ReportFileTarget target = ReportFileTargetOf(!fileName.empty(), automatic);
    // Choosing a file interactively comes with the exception box.
    if (target == ReportFileTarget::none) return false;
    const bool usingSettingFile = target == ReportFileTarget::setting;
    HANDLE file = OpenExclusively(usingSettingFile ? SavedReportFilePath(settings) : fileName);
    // If the fallback cannot be opened either, file stays invalid and the save fails.
    if (UsesReportFileFallback(settings.GetBugReportFile(), usingSettingFile, file != INVALID_HANDLE_VALUE))
        file = OpenExclusively(ReportFileFallbackPath(settings));
    if (file == INVALID_HANDLE_VALUE) return false;

    const bool saved = SaveIntoOpenReportFile(file, report, RulesOf(settings));
    CloseHandle(file);
    return saved;
}

bool SaveIntoOpenReportFile(HANDLE file, const std::u16string& report, const ReportFileRules& rules) {
    const std::optional<std::string> stored = ReadAll(file);
    if (!stored) return false;
    std::u16string newReport = report;
    // MergeStoredReports takes newReport by reference and may change it, which is why the report
    // is copied.
    const std::string kept = MergeStoredReports(*stored, newReport, rules);
    // The kept older reports are followed by the new report's bytes.
    return WriteChanges(file, *stored, kept + StoredReportBytes(newReport));
}

}  // namespace brevant::crashreport
