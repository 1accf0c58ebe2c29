/*
 * Asks the user where to save a report with the system save dialog. The dialog starts in the
 * folder of the report file setting, or else on the desktop, with the setting's file name filled
 * in. The chosen path goes to SaveReportFile as a save that is not automatic.
 */
#include "crashreport/delivery/win32/report_save_dialog.h"

#include <commdlg.h>

#include "base/win32/loader_lock.h"
#include "base/win32/system_functions.h"
#include "base/win32/wide_text.h"
#include "crashreport/delivery/report_file_location.h"
#include "crashreport/delivery/win32/report_file_saving.h"
#include "crashreport/report/win32/win32_placeholder_environment.h"

namespace brevant::crashreport {

namespace {

std::wstring InitialFolder(ICrashModuleSettings& settings) {
    if (ReportFileSettingNamesFolder(settings.GetBugReportFile())) {
        const std::u16string path = SavedReportFilePath(settings);
        // The trailing backslash is kept: "C:\Logs\bug.txt" gives "C:\Logs\".
        return ToWide(path.substr(0, path.find_last_of(u'\\') + 1));
    }
    std::wstring folder = ToWide(Win32PlaceholderEnvironment({}).SpecialFolderPath(SpecialFolder::Desktop));
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder;
}

}  // namespace

bool SaveReportInteractively(const std::u16string& report, HWND parentWindow, ICrashModuleSettings& settings) {
    if (report.empty()) return false;
    if (LoaderLockHeld(kLoaderLockWaitMs)) {
        Gui().MessageBeep(0);
        return false;
    }
    const std::u16string reportFile = settings.GetBugReportFile();
    const std::wstring title = ToWide(settings.GetSaveBtnCaption());
    const std::wstring folder = InitialFolder(settings);
    wchar_t file[MAX_PATH] = {};
    // With no backslash, npos + 1 wraps to 0 and the whole setting is used.
    const std::wstring name = ToWide(reportFile.substr(reportFile.find_last_of(u'\\') + 1));
    // At most MAX_PATH - 1 characters are copied, so the zeroed buffer keeps its terminator;
    // longer names are cut.
    name.copy(file, MAX_PATH - 1);
    // The filter is a list of name and pattern pairs; the literal's own terminator supplies the
    // closing double zero.
    static const wchar_t kFilter[] = L"Text files (*.txt)\0*.txt\0";
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = parentWindow;
    dialog.lpstrFilter = kFilter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrTitle = title.c_str();
    dialog.lpstrDefExt = L"txt";
    // OFN_NOREADONLYRETURN makes the dialog refuse a file that is marked read-only.
    dialog.Flags = OFN_HIDEREADONLY | OFN_NOREADONLYRETURN;
    if (!Dialogs().GetSaveFileNameW(&dialog)) return false;
    // A non-empty name with automatic false makes SaveReportFile write to the file chosen here.
    return SaveReportFile(FromWide(file), report, settings, false);
}

}  // namespace brevant::crashreport
