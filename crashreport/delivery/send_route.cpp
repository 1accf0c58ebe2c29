/*
 * Each decision of the sending path takes the facts as arguments and returns what to do; no state
 * is kept between calls.
 */
#include "crashreport/delivery/send_route.h"

namespace brevant::crashreport {

bool SendsInOwnThread(bool background, bool inBackground, const std::function<bool()>& loaderLockHeld) {
    // Short-circuit evaluation calls loaderLockHeld, which waits, only when the first two flags
    // would start a thread.
    return background && !inBackground && !loaderLockHeld();
}

SendAttachmentChoice ChooseSendAttachments(bool viaMapi, bool attachBugReport, bool haveScreenshot) {
    if (!viaMapi) return {};
    return {attachBugReport, haveScreenshot, true};
}

ReportFileCopy PlanReportFileCopy(bool attachSavedFile, bool copied, bool deleteSavedFile, bool mailWasSaved) {
    // Without a saved file that is attached and copied, the report is written into a new file and
    // nothing is deleted.
    if (!attachSavedFile || !copied) return {true, false};
    return {!mailWasSaved, deleteSavedFile};  // a saved mail's copy holds the report already
}

AfterMailClient AfterMailClientResult(int result, bool viaMailto, bool silent, bool filesCollected) {
    // A sent mail or a cancelled one (kCancelledByUser) never falls back to mailto.
    if (result != kNotSent || !viaMailto || silent) return {};
    return {true, filesCollected};
}

SendEnd EndOfSend(int result, bool silent, bool savedFileDeletable, bool mailtoTried) {
    SendEnd end;
    // A cancel by the user neither shows a failure nor marks the report as sent.
    end.showFailure = result == kNotSent && !silent;
    end.markSent = result == kSent;
    end.deleteSavedFile = result == kSent && savedFileDeletable && !mailtoTried;
    return end;
}

}  // namespace brevant::crashreport
