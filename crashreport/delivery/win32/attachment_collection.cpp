/*
 * Builds the parallel lists of files, send-as names and field names handed to the mail client, and
 * creates and shows the send progress box first when a factory is given. PlanAttachments gets
 * three things: a resolver that makes each path absolute against the program's own path,
 * IsExistingFile, and the reporter's temporary folder. Each planned item that has members is
 * packed into a zip file by WriteArchive before its three names are appended. If packing fails,
 * the item is skipped, so the three lists always keep the same length.
 */
#include "crashreport/delivery/win32/attachment_collection.h"

#include "base/utf16_text.h"
#include "base/win32/wide_text.h"
#include "crashreport/api/image_resources.h"
#include "crashreport/delivery/attachment_plan.h"
#include "crashreport/delivery/win32/dib_bitmap.h"
#include "crashreport/delivery/win32/reporter_temp_folder.h"
#include "crashreport/delivery/zip_writer.h"
#include "crashreport/report/report_file.h"

namespace brevant::crashreport {

namespace {

// The file's bytes and its time in the archive's form; false when it cannot be read.
bool ReadZipEntry(const std::u16string& path, ZipEntry& entry) {
    HANDLE file = CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    // Sizes of 0x7FFFFFFF and above fail, so the size always fits the DWORD passed to a single
    // ReadFile.
    bool read = GetFileSizeEx(file, &size) && size.QuadPart < 0x7FFFFFFF;
    if (read) {
        entry.data.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD got = 0;
        // An empty file counts as read without calling ReadFile; otherwise one read must return
        // every byte.
        read = entry.data.empty() ||
               (ReadFile(file, entry.data.data(), static_cast<DWORD>(entry.data.size()), &got, nullptr) &&
                got == entry.data.size());
        FILETIME written, local;
        // The zip stores DOS time, which has no time zone, so the write time is converted to local
        // time first. If any conversion fails, the entry keeps the date and time it was given, and
        // it is still read.
        if (read && GetFileTime(file, nullptr, nullptr, &written) && FileTimeToLocalFileTime(&written, &local)) {
            WORD date = 0, time = 0;
            if (FileTimeToDosDateTime(&local, &date, &time)) {
                entry.dosDate = date;
                entry.dosTime = time;
            }
        }
    }
    // The handle is closed on every path once it has been opened.
    CloseHandle(file);
    return read;
}

bool WriteArchive(const PlannedAttachment& archive) {
    std::vector<ZipEntry> entries;
    for (const ArchiveMember& member : archive.members) {
        ZipEntry entry;
        entry.utf8Name = ToUtf8(member.sendAs);
        // One unreadable member abandons the whole archive, so the caller skips the item.
        if (!ReadZipEntry(member.file, entry)) return false;
        entries.push_back(std::move(entry));
    }
    const std::string bytes = ZipArchiveBytes(entries);
    // An empty result from ZipArchiveBytes counts as failure, and no file is written.
    return !bytes.empty() && WriteWholeFile(archive.file, bytes);
}

}  // namespace

bool IsExistingFile(std::u16string_view path) {
    const DWORD attributes = GetFileAttributesW(Wide(std::u16string(path)));
    // INVALID_FILE_ATTRIBUTES covers a path that is missing or cannot be queried.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

CollectedAttachments CollectAttachments(CrashException& settings, const CrashAttachments& attachments,
                                        bool inBackground, bool silent, HWND parentWindow,
                                        ProgressAlertFactory progressAlerts) {
    CollectedAttachments collected;
    if (progressAlerts) collected.progress = progressAlerts(settings.GetSendBoxTitle(), settings.Module(),
                                                          ImageResourceName(kSendProgressImageName));
    if (collected.progress) collected.progress->AddArea(100, settings.GetPrepareAttachMsg());
    // The box is shown when not silent, or when silent but the auto-send progress setting asks for
    // it. In the background it has no owner and false is passed; otherwise parentWindow owns it
    // and true is passed.
    if (collected.progress && (!silent || settings.GetAutoSendPrgrBox())) {
        if (inBackground) collected.progress->Show(nullptr, false);
        else collected.progress->Show(parentWindow, true);
    }

    const std::u16string programPath = ModulePath(nullptr);
    const std::vector<PlannedAttachment> plan = PlanAttachments(
        attachments, [&programPath](std::u16string_view file) { return AbsolutePath(file, programPath); },
        IsExistingFile, ReporterTempFolder());
    for (const PlannedAttachment& item : plan) {
        // Items without members are passed on as they are; only a failed archive drops an item.
        if (!item.members.empty() && !WriteArchive(item)) continue;
        collected.files.push_back(item.file);
        collected.sendAsNames.push_back(item.sendAs);
        collected.fieldNames.push_back(item.fieldName);
    }
    return collected;
}

}  // namespace brevant::crashreport
