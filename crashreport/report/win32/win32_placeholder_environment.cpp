/*
 * Supplies the Windows facts that placeholder texts draw on: the executable's module and its path,
 * a module's version, the local time, the computer name, the operating system and special folder
 * paths. Each method asks the system afresh on every call. The only state is the version text
 * callback given at construction. A failure gives empty text, except for the version, which falls
 * back to "?".
 */
#include "crashreport/report/win32/win32_placeholder_environment.h"

#include <shlobj.h>
#include <windows.h>

#include <utility>

#include "base/win32/system_functions.h"
#include "base/win32/wide_text.h"
#include "crashreport/report/operating_system_description.h"
#include "crashreport/report/win32/file_version_text.h"
#include "crashreport/report/win32/operating_system_facts.h"

namespace brevant::crashreport {

namespace {

using SHGetFolderPathFunction = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, wchar_t*);

int FolderId(SpecialFolder folder) {
    switch (folder) {
        case SpecialFolder::Desktop:
            return CSIDL_DESKTOPDIRECTORY;
        case SpecialFolder::RoamingAppData:
            return CSIDL_APPDATA;
        case SpecialFolder::CommonAppData:
            return CSIDL_COMMON_APPDATA;
        case SpecialFolder::LocalAppData:
            return CSIDL_LOCAL_APPDATA;
    }
    // Reached only for a value outside the four enumerators, which then gets the desktop folder.
    return CSIDL_DESKTOPDIRECTORY;
}

}  // namespace

Win32PlaceholderEnvironment::Win32PlaceholderEnvironment(VersionVariableText versionVariableText)
    : versionVariableText_(std::move(versionVariableText)) {}

ModuleHandle Win32PlaceholderEnvironment::ExecutableModule() {
    return GetModuleHandleW(nullptr);
}

std::u16string Win32PlaceholderEnvironment::ModulePath(ModuleHandle module) {
    return brevant::ModulePath(static_cast<HMODULE>(module));
}

std::u16string Win32PlaceholderEnvironment::VersionText(ModuleHandle module) {
    // The callback's text is used when the callback is set and its text is not empty. Otherwise
    // the file's version resource is read. When both are empty the result is "?" rather than
    // empty; for example, no callback and a module without a version resource gives "?".
    std::u16string text = versionVariableText_ ? versionVariableText_(module) : std::u16string();
    if (text.empty()) text = FileVersionText(ModulePath(module));
    return text.empty() ? u"?" : text;
}

LocalDateTime Win32PlaceholderEnvironment::LocalTime() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

std::u16string Win32PlaceholderEnvironment::ComputerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    // Goes in as the buffer size in characters, with room for the terminator. On success it comes
    // back as the name's length without the terminator, so the view holds just the name.
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    return GetComputerNameW(name, &length) ? FromWide(std::wstring_view(name, length)) : std::u16string();
}

std::u16string Win32PlaceholderEnvironment::OperatingSystemDescription() {
    return crashreport::OperatingSystemDescription(ReadOperatingSystemFacts());
}

// The shell library is large and only a few texts name a folder, so it is loaded on demand.
std::u16string Win32PlaceholderEnvironment::SpecialFolderPath(SpecialFolder folder) {
    auto getFolderPath = SystemFunction<SHGetFolderPathFunction>(L"shell32.dll", "SHGetFolderPathW");
    wchar_t path[MAX_PATH] = {};
    // Gives empty text when shell32 or its function cannot be had, or when the call fails.
    // SHGFP_TYPE_CURRENT asks for the folder's present location.
    if (getFolderPath == nullptr || FAILED(getFolderPath(nullptr, FolderId(folder), nullptr, SHGFP_TYPE_CURRENT, path)))
        return {};
    return FromWide(path);
}

}  // namespace brevant::crashreport
