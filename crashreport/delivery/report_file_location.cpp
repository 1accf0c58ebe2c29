/*
 * Rules for placing the bug report file, worked out from the "BugRepFile" setting and the
 * program's path.
 */
#include "crashreport/delivery/report_file_location.h"

#include "crashreport/report/report_file.h"

namespace brevant::crashreport {

bool ReportFileSettingNamesFolder(std::u16string_view setting) {
    // Only a backslash counts, so "logs/bug.txt" is a plain name.
    return setting.find(u'\\') != std::u16string_view::npos;
}

std::u16string SavedReportFilePath(std::u16string_view setting, std::u16string_view programPath) {
    return AbsolutePath(setting, programPath);
}

std::u16string ProgramBaseName(std::u16string_view programPath) {
    // With no separator, npos + 1 wraps to 0 and the whole path is the name. Only the last dot is
    // cut, so "C:\App\tool.v2.exe" gives "tool.v2".
    std::u16string_view name = programPath.substr(programPath.find_last_of(u"\\/") + 1);
    const std::size_t dot = name.rfind(u'.');
    return std::u16string(dot == std::u16string_view::npos ? name : name.substr(0, dot));
}

std::u16string ReportFileFallbackPattern(std::u16string_view setting, std::u16string_view programPath) {
    return u"%userappdata%\\" + ProgramBaseName(programPath) + u"\\" + std::u16string(setting);
}

std::u16string WithoutColonsPastDrive(std::u16string path) {
    // The loop starts at index 2 so that a drive's colon stays: "C:\r\12:30.txt" becomes
    // "C:\r\12.30.txt".
    for (std::size_t i = 2; i < path.size(); ++i)
        if (path[i] == u':') path[i] = u'.';
    return path;
}

ReportFileTarget ReportFileTargetOf(bool fileNameGiven, bool automatic) {
    if (fileNameGiven) return ReportFileTarget::given;
    return automatic ? ReportFileTarget::setting : ReportFileTarget::none;
}

bool UsesReportFileFallback(std::u16string_view setting, bool usingSettingFile, bool fileUsable) {
    return usingSettingFile && !fileUsable && !ReportFileSettingNamesFolder(setting);
}

}  // namespace brevant::crashreport
