#pragma once
// Where the bug report file goes. The "BugRepFile" setting names it: a plain name lies beside
// the program, a path with folders is taken as it is (relative to the program's folder or
// drive where it is not complete). A plain name that cannot be written, or a saved file that is
// not there, is replaced by the same name in a folder of the program's name below the user's
// application data; a path with folders is never replaced, as someone chose that folder.

#include <string>
#include <string_view>

namespace brevant::crashreport {

// The setting names a folder of its own (it holds a "\").
bool ReportFileSettingNamesFolder(std::u16string_view setting);

// The file the automatic save writes.
std::u16string SavedReportFilePath(std::u16string_view setting, std::u16string_view programPath);

// The program's file name without its extension.
std::u16string ProgramBaseName(std::u16string_view programPath);

// The replacement before its placeholders are expanded: "%userappdata%\<program>\<setting>".
std::u16string ReportFileFallbackPattern(std::u16string_view setting, std::u16string_view programPath);
// After the expansion: colons past the drive (from times, say) cannot be in a path and become dots.
std::u16string WithoutColonsPastDrive(std::u16string path);

// Which file a save writes: a given one, the setting's file (only an automatic save; an
// interactive one chooses a file with the person), or none.
enum class ReportFileTarget { given, setting, none };
ReportFileTarget ReportFileTargetOf(bool fileNameGiven, bool automatic);

// Whether the replacement is used: when the setting's own file (not a given one) could not be
// opened, or, for a mail's attachment, does not exist; only for a plain name.
bool UsesReportFileFallback(std::u16string_view setting, bool usingSettingFile, bool fileUsable);

}  // namespace brevant::crashreport
