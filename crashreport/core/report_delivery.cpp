/*
 * Carries out sending, saving and printing of a report, each through RunAction. The action's
 * handlers may take it over; otherwise the platform does the work and the done action ("...3") is
 * fired. The arrow cursor is restored in both cases. AutoSaveOnce and AutoActionsCallback deliver
 * automatically without a window, each kept to once per exception by the exception's first-call
 * flags.
 */
#include "crashreport/core/report_delivery.h"

namespace brevant::crashreport {

namespace {

// The action's handlers, then (unless one handled it) the work and the "done" handlers.
template <typename Work>
void RunAction(DeliveryPlatform& platform, CrashException& exc, void* parentWindow, TExceptAction action,
               TExceptAction doneAction, Work work) {
    // True from FireAction means a handler handled the action, so both the work and the done
    // handlers are skipped.
    if (!platform.FireAction(action, exc, parentWindow)) {
        work();
        platform.FireAction(doneAction, exc, parentWindow);
    }
    platform.RestoreArrowCursor();
}

RefPtr<INVBitmap> ScreenshotToSend(CrashException& exc) {
    // Without the append setting, the mail gets a null screenshot.
    return exc.GetAppendScreenShot() ? exc.ScreenShot() : nullptr;
}

}  // namespace

void SendBugReport(DeliveryPlatform& platform, CrashException& exc, void* parentWindow) {
    RunAction(platform, exc, parentWindow, TExceptAction::eaSendBugReport, TExceptAction::eaSendBugReport3, [&] {
        RefPtr<INVBitmap> screenshot = ScreenshotToSend(exc);
        // The interactive send is not silent and runs in the background only when the exception's
        // setting says so.
        platform.SendReport(exc, exc.GetBugReport(), screenshot, parentWindow, exc.GetSendInBackground(), false);
    });
}

void SaveBugReport(DeliveryPlatform& platform, CrashException& exc, void* parentWindow) {
    RunAction(platform, exc, parentWindow, TExceptAction::eaSaveBugReport, TExceptAction::eaSaveBugReport3,
              [&] { platform.SaveReportInteractively(exc, exc.GetBugReport(), parentWindow); });
}

void PrintBugReport(DeliveryPlatform& platform, CrashException& exc, void* parentWindow) {
    RunAction(platform, exc, parentWindow, TExceptAction::eaPrintBugReport, TExceptAction::eaPrintBugReport3,
              [&] { platform.PrintReport(exc, exc.GetBugReport(), parentWindow); });
}

void AutoSaveOnce(DeliveryPlatform& platform, CrashException& exc) {
    // These checks come before FirstAutoSave, so a call skipped here does not reach the once-only
    // flag.
    if (!exc.GetAutoSave() || (exc.GetAutoSaveIfNotSent() && exc.MailWasSent())) return;
    if (!exc.GetCreateBugReport() || !exc.FirstAutoSave()) return;
    const std::u16string report = exc.GetBugReport();
    // An empty report is not saved, though the flag was already asked.
    if (report.empty()) return;
    if (platform.FireAction(TExceptAction::eaSaveBugReport, exc, nullptr)) return;
    // The saved mark is set only when the file was written; the done action fires either way.
    if (platform.SaveReportAutomatically(exc, report)) exc.SetMailWasSaved(true);
    platform.FireAction(TExceptAction::eaSaveBugReport3, exc, nullptr);
}

void AutoActionsCallback(bool complete, const std::u16string& report, ICrashException* exception) {
    // Incomplete reports are ignored; only a complete one triggers the automatic actions.
    if (!complete || !exception) return;
    // Only CrashException objects register this callback.
    auto& exc = static_cast<CrashException&>(*exception);
    // Later complete reports return here, so mailing and copying happen at most once per
    // exception.
    if (!exc.FirstCompleteCallback()) return;
    DeliveryPlatform* platform = exc.Delivery();
    if (!platform) return;
    if (exc.GetAutoSend() && !report.empty()) {
        // The file the mail attaches is a copy of the report file: it must hold this report
        // once, so the save that would follow anyway comes first. (Unless "AutoSaveIfNotSent"
        // waits for the mail's outcome.)
        if (!exc.GetAutoSaveIfNotSent()) AutoSaveOnce(*platform, exc);
        if (!platform->FireAction(TExceptAction::eaSendBugReport, exc, nullptr)) {
            // The automatic mail has no parent window and is always background and silent.
            platform->SendReport(exc, report, ScreenshotToSend(exc), nullptr, true, true);
            platform->FireAction(TExceptAction::eaSendBugReport3, exc, nullptr);
        }
    }
    // Without the clipboard setting the callback unregisters itself. With it, the callback stays
    // registered but the once-only check above stops repeated copies.
    if (!exc.GetAutoClipboard()) {
        exc.UnregisterBugReportCallback(AutoActionsCallback);
        return;
    }
    platform->CopyToClipboard(report);
}

}  // namespace brevant::crashreport
