/*
 * Handles two assistant forms. The contact form's name and address are remembered in two values
 * under a key of HKEY_CURRENT_USER. For the screenshot form, a click on the picture saves the
 * bitmap to a temp file and opens it in the system's editor. Item events with no item poll that
 * file's time stamp and load the bitmap back when it changes. Closing the form releases the
 * editor's handle, deletes the file and stores the attach choice. The screenshot steps share one
 * record kept in the form's Data.
 */
#include "crashreport/ui/win32/assistant_handlers.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/win32/system_functions.h"
#include "base/win32/wide_text.h"
#include "crashreport/api/crash_exception_interface.h"
#include "crashreport/delivery/win32/reporter_temp_folder.h"
#include "crashreport/delivery/win32/screen_capture.h"
#include "crashreport/ui/contact_form.h"

namespace brevant::crashreport {

namespace {

// ---- The contact memory in HKEY_CURRENT_USER ----

constexpr wchar_t kRememberName[] = L"RememberName";
constexpr wchar_t kRememberEmail[] = L"RememberEmail";

// The first query only learns the value's type and byte size; a value that is not REG_SZ reads as
// empty.
std::u16string ReadString(HKEY key, const wchar_t* name) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return {};
    // One character more than the data holds leaves room for a terminator the stored value may
    // lack. The length is then cut at the first null, so a value stored with its terminator reads
    // without it.
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) != ERROR_SUCCESS)
        return {};
    value.resize(wcsnlen(value.c_str(), value.size()));
    return FromWide(value);
}

void WriteString(HKEY key, const wchar_t* name, const std::u16string& value) {
    // The byte count includes the terminating null.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(Wide(value)),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// Registry errors leave the form as it is: nothing is read, written or deleted.
class RegistryContactMemory final : public ContactMemory {
public:
    Contact Read() override {
        HKEY key = nullptr;
        // Opened only for reading, so a missing key yields an empty contact without being created.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, WideKey(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
        Contact contact{ReadString(key, kRememberName), ReadString(key, kRememberEmail)};
        RegCloseKey(key);
        return contact;
    }
    void Write(const Contact& contact) override {
        HKEY key = nullptr;
        // Writing creates the key when it does not exist yet.
        if (RegCreateKeyExW(HKEY_CURRENT_USER, WideKey(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return;
        WriteString(key, kRememberName, contact.name);
        WriteString(key, kRememberEmail, contact.address);
        RegCloseKey(key);
    }
    void Forget() override {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, WideKey(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
        // Only the two values go; the key itself stays.
        RegDeleteValueW(key, kRememberName);
        RegDeleteValueW(key, kRememberEmail);
        RegCloseKey(key);
    }

private:
    static const wchar_t* WideKey() { return reinterpret_cast<const wchar_t*>(kContactMemoryKey); }
};

// ---- The screenshot and its editor ----

// Kept in the form's Data from the first click on the picture until the form closes.
struct EditedScreenshot {
    // Compared with the file's current stamp on each poll, to tell whether the editor has saved
    // the file.
    std::uint32_t stamp = 0;  // the file's DOS date (high half) and time when last loaded or written
    // nullptr when no editor runs. INVALID_HANDLE_VALUE when one was started without a process
    // handle to watch. Otherwise it is that process.
    HANDLE editor = nullptr;
};

std::u16string ScreenshotFile() {
    const std::u16string folder = ReporterTempFolder();
    // An empty folder gives an empty path, which EditScreenshot takes as no file to edit.
    return folder.empty() ? folder : folder + u"screenShot.bmp";
}

std::optional<std::uint32_t> FileStamp(const std::u16string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    FILETIME local;
    WORD date = 0, time = 0;
    if (!GetFileAttributesExW(Wide(path), GetFileExInfoStandard, &data) ||
        !FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToDosDateTime(&local, &date, &time))
        return std::nullopt;
    // Date in the upper 16 bits, time in the lower. DOS time counts in two-second steps, so two
    // saves within one step give the same stamp.
    return static_cast<std::uint32_t>(date) << 16 | time;
}

INVImage* ScreenshotImage(INVForm& form) {
    INVItem* item = form.ItemByName(u"ScrShotImg");
    return item ? item->AsImage() : nullptr;
}

INVCheckBox* AttachCheck(INVForm& form) {
    INVItem* item = form.ItemByName(u"AttachCheck");
    return item ? item->AsCheckBox() : nullptr;
}

using ShellExecuteExFunction = BOOL(WINAPI*)(SHELLEXECUTEINFOW*);

HANDLE StartEditor(const std::u16string& file) {
    auto shellExecuteEx = SystemFunction<ShellExecuteExFunction>(L"shell32.dll", "ShellExecuteExW");
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = L"edit";
    info.lpFile = Wide(file);
    info.nShow = SW_SHOWMAXIMIZED;
    // Success without a process handle still counts as started, marked by INVALID_HANDLE_VALUE, so
    // it is neither waited on nor closed.
    if (shellExecuteEx && shellExecuteEx(&info)) return info.hProcess ? info.hProcess : INVALID_HANDLE_VALUE;
    // Failure beeps and returns nullptr, so the next click on the picture tries again.
    Beep(60, 60);
    return nullptr;
}

void EditScreenshot(INVForm& form, ICrashException& exc) {
    const std::u16string file = ScreenshotFile();
    if (file.empty()) return;
    auto* record = static_cast<EditedScreenshot*>(form.Data());
    // The first click writes the exception's screenshot to the temp file and creates the record
    // the form keeps. If the save fails, nothing is kept and the next click tries again. A stamp
    // of 0 when the time can't be read makes the first poll reload the file.
    if (!record) {
        INVBitmap* screenshot = exc.GetScreenShot();
        if (!screenshot || !screenshot->SaveBmp(file)) return;
        record = new EditedScreenshot{FileStamp(file).value_or(0), nullptr};
        form.SetData(record);
    }
    // The zero-timeout wait only checks whether the editor has exited. If it has, the handle is
    // released so this click can start another.
    if (record->editor && record->editor != INVALID_HANDLE_VALUE &&
        WaitForSingleObject(record->editor, 0) == WAIT_OBJECT_0) {
        CloseHandle(record->editor);
        record->editor = nullptr;
    }
    if (!record->editor) record->editor = StartEditor(file);
}

void ReloadEditedScreenshot(INVForm& form, ICrashException& exc) {
    auto* record = static_cast<EditedScreenshot*>(form.Data());
    if (!record) return;
    const std::u16string file = ScreenshotFile();
    const std::optional<std::uint32_t> stamp = FileStamp(file);
    // Nothing happens until a save by the editor changes the stamp.
    if (!stamp || *stamp == record->stamp) return;
    RefPtr<INVBitmap> edited = LoadBmpFile(file);
    if (!edited) return;  // tried again on the next tick
    // The stamp is taken only after a successful load, so a file that fails to load is tried again
    // on a later tick.
    record->stamp = *stamp;
    exc.SetScreenShot(edited.get());
    // The image shows whatever the exception now holds, fetched back from it.
    if (INVImage* image = ScreenshotImage(form)) image->SetBitmap(exc.GetScreenShot());
}

void EndScreenshotEditing(INVForm& form, ICrashException& exc) {
    if (auto* record = static_cast<EditedScreenshot*>(form.Data())) {
        // Only the handle is closed, and a running editor is left running. The record and the temp
        // file go, so a later click starts afresh.
        if (record->editor && record->editor != INVALID_HANDLE_VALUE) CloseHandle(record->editor);
        delete record;
        form.SetData(nullptr);
        DeleteFileW(Wide(ScreenshotFile()));
    }
    // The attach choice is copied back on every close, whether or not the picture was ever edited.
    if (INVCheckBox* attach = AttachCheck(form)) exc.SetAppendScreenShot(attach->Checked());
}

}  // namespace

void HandleContactForm(INVForm* form, TNVAction action, INVItem* item, ICrashException* exc) {
    // The memory keeps no state of its own, so a new one per call reads and writes the same
    // registry values.
    RegistryContactMemory memory;
    HandleContactFormWith(memory, form, action, item, exc);
}

void HandleScreenshotForm(INVForm* form, TNVAction action, INVItem* item, ICrashException* exc) {
    if (!exc) return;
    switch (action) {
        case TNVAction::nvaFormCreate:
            if (INVImage* image = ScreenshotImage(*form)) image->SetBitmap(exc->GetScreenShot());
            if (INVCheckBox* attach = AttachCheck(*form)) attach->SetChecked(exc->GetAppendScreenShot());
            break;
        case TNVAction::nvaItemEvent:
            // An item event with no item is the tick that polls for the editor's changes. A click
            // on an image starts editing only when that image shows a bitmap.
            if (!item) {
                ReloadEditedScreenshot(*form, *exc);
            } else if (item->AsImage() && item->AsImage()->Bitmap()) {
                EditScreenshot(*form, *exc);
            }
            break;
        case TNVAction::nvaFormClose:
            EndScreenshotEditing(*form, *exc);
            break;
        case TNVAction::nvaFormShow:
            break;
    }
}

}  // namespace brevant::crashreport
