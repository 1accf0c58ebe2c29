/*
 * Mails a finished report. SendReport either hands a copy of the request to a reporter thread and
 * returns at once, or runs SendInThisThread. That routine builds subject and body from the
 * exception's texts. Only on the mail client route does it write the report copy and the
 * screenshot PNG into the reporter's temporary folder and collect them as attachments, with an
 * optional progress box. It then calls the mail client, falls back to mailto as
 * AfterMailClientResult decides, and lets EndOfSend choose the failure message, the sent flag and
 * whether the saved report file is removed.
 */
#include "crashreport/delivery/win32/send_report.h"

#include "base/path_names.h"
#include "base/win32/loader_lock.h"
#include "base/win32/system_functions.h"
#include "base/win32/wide_text.h"
#include "crashreport/api/png_format.h"
#include "crashreport/core/win32/reporter_thread.h"
#include "crashreport/delivery/report_file_location.h"
#include "crashreport/delivery/win32/attachment_collection.h"
#include "crashreport/delivery/win32/report_file_saving.h"
#include "crashreport/delivery/win32/reporter_temp_folder.h"

namespace brevant::crashreport {

namespace {

void MakeNotTopmost(HWND window) {
    if (window) Gui().SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The report file as the mail carries it: a copy of the saved file with the current report
// in it, in the reporter's temporary folder.
struct ReportFileAttachment {
    std::u16string savedFile;
    std::u16string attachment;  // empty when none could be written
    bool savedFileDeletable = false;
};

ReportFileAttachment PrepareReportFile(CrashException& exc, const std::u16string& report) {
    ReportFileAttachment result;
    result.savedFile = SavedReportFilePath(exc);
    // When the fallback rule applies, the saved report file lives at the fallback path instead.
    if (UsesReportFileFallback(exc.GetBugReportFile(), true, IsExistingFile(result.savedFile)))
        result.savedFile = ReportFileFallbackPath(exc);
    const std::u16string folder = ReporterTempFolder();
    std::u16string attachment = folder + FileNameOf(result.savedFile);

    const bool attachSavedFile = exc.GetAttachBugReportFile();
    const bool copied = attachSavedFile && CopyFileW(Wide(result.savedFile), Wide(attachment), FALSE);
    // Without a copy, any older file at the attachment path is removed, so it cannot be mistaken
    // for this report.
    if (!copied) DeleteFileW(Wide(attachment));
    const ReportFileCopy plan =
        PlanReportFileCopy(attachSavedFile, copied, exc.GetDeleteBugReportFile(), exc.MailWasSaved());
    result.savedFileDeletable = plan.savedFileDeletable;
    if (plan.writeReport && !SaveReportFile(attachment, report, exc, true)) {
        // The second try puts the tick count before the file name, giving e.g. folder + "48213" +
        // the name, so it does not reuse the path that just failed.
        attachment = folder + FromWide(std::to_wstring(GetTickCount())) + FileNameOf(result.savedFile);
        if (!SaveReportFile(attachment, report, exc, true)) {
            DeleteFileW(Wide(attachment));
            attachment.clear();
        }
    }
    // The saved file may be deleted only when the mail carries an existing copy of it.
    if (!attachment.empty() && IsExistingFile(attachment))
        result.attachment = attachment;
    else
        result.savedFileDeletable = false;
    return result;
}

// The screenshot file of the mail, or empty when it could not be written.
std::u16string PrepareScreenshot(CrashException& exc, INVBitmap& screenshot) {
    const std::u16string file = ReporterTempFolder() + u"screenShot.png";
    // A screenshot left from an earlier send is removed first; the path comes back only when
    // SavePng succeeds.
    DeleteFileW(Wide(file));
    return screenshot.SavePng(file, PngFormatForDepth(exc.GetScreenShotDepth())) ? file : std::u16string();
}

int SendInThisThread(const SendRequest& request) {
    CrashException& exc = *request.exc;
    // Texts.
    const std::u16string subject = exc.TextForReport("MailSubj", request.report);
    std::u16string body = exc.TextForReport("MailBody", request.report);
    const std::u16string addresses = exc.GetMailAddr();

    // Attachments: only the mail client can carry them.
    const bool viaMapi = exc.GetMailViaMapi();
    const SendAttachmentChoice choice =
        ChooseSendAttachments(viaMapi, exc.GetAttachBugReport(), static_cast<bool>(request.screenshot));
    ReportFileAttachment reportFile;
    std::u16string screenshotFile;
    CollectedAttachments collected;
    if (viaMapi) {
        CrashAttachments attachments;
        if (choice.reportFile) {
            reportFile = PrepareReportFile(exc, request.report);
            if (!reportFile.attachment.empty())
                attachments.Add(reportFile.attachment, exc.GetBugReportSendAs(), exc.GetBugReportZip(), u"BugReport");
        }
        if (choice.screenshot) {
            screenshotFile = PrepareScreenshot(exc, *request.screenshot);
            if (!screenshotFile.empty())
                attachments.Add(screenshotFile, exc.GetScreenShotSendAs(), exc.GetScreenShotZip(), u"ScreenShot");
        }
        if (const CrashAttachments* extra = choice.additional ? exc.GetAdditionalAttachments() : nullptr) {
            for (const CrashAttachment& item : extra->Items())
                attachments.Add(item.file, item.sendAs, item.zipName, item.fieldName);
        }
        collected = CollectAttachments(exc, attachments, request.inBackground, request.silent, request.parentWindow,
                                       request.progressAlerts);
    }

    // Delivery.
    int result = kNotSent;
    // The progress box is closed before the mail client runs.
    if (collected.progress) collected.progress->Close();
    if (!viaMapi && !screenshotFile.empty()) DeleteFileW(Wide(screenshotFile));
    if (viaMapi) {
        result = MailViaMapi(addresses, subject, body, request.silent, request.parentWindow, collected.sendAsNames,
                             collected.files);
    }
    const AfterMailClient next =
        AfterMailClientResult(result, exc.GetMailViaMailto(), request.silent, !collected.files.empty());
    if (next.tryMailto) {
        // The parent loses topmost so that the mailto program's window can come in front of it.
        MakeNotTopmost(request.parentWindow);
        if (next.mailtoBodyIsReport) body = request.report;
        if (MailViaMailto(addresses, subject, body)) result = kSent;
    }
    const SendEnd end = EndOfSend(result, request.silent, reportFile.savedFileDeletable, next.tryMailto);
    if (end.showFailure) Gui().MessageBoxW(request.parentWindow, Wide(exc.GetSendFailureMsg()), nullptr, MB_ICONERROR);
    if (end.markSent) exc.SetMailWasSent(true);
    if (end.deleteSavedFile) {
        // Attributes are reset first because DeleteFileW fails on a read-only file.
        SetFileAttributesW(Wide(reportFile.savedFile), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(Wide(reportFile.savedFile));
    }
    return result;
}

}  // namespace

int SendReport(const SendRequest& request) {
    // An empty report or no exception sends nothing.
    if (request.report.empty() || !request.exc) return kNotSent;
    // The loader lock check is passed as a callable, so it runs only if SendsInOwnThread asks for
    // it.
    if (SendsInOwnThread(request.background, request.inBackground, [] { return LoaderLockHeld(kLoaderLockWaitMs); })) {
        MakeNotTopmost(request.parentWindow);
        // The thread gets its own copy, without a parent window and marked as background; the
        // lambda holds it by value, so it outlives the caller's request.
        SendRequest copy = request;
        copy.parentWindow = nullptr;
        copy.useSendSlot = false;
        copy.inBackground = true;
        copy.background = true;
        if (std::unique_ptr<BackgroundWork> thread = StartReporterThread([copy] { SendInThisThread(copy); })) {
            if (request.useSendSlot) request.exc->SetSendThread(std::move(thread));
            // kSent here means only that the thread started; if it cannot start, the send runs in
            // this thread.
            return kSent;
        }
    }
    return SendInThisThread(request);
}

}  // namespace brevant::crashreport
