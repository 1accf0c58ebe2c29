#pragma once
// The decisions of mailing a report: in a thread of its own or not, what the mail client
// carries, when the mailto program is tried instead, and what follows each result.

#include <functional>

namespace brevant::crashreport {

inline constexpr int kNotSent = 0;
inline constexpr int kSent = 1;
inline constexpr int kCancelledByUser = 2;

// A send asked for in the background gets a thread of its own, unless it runs in one already
// or the loader lock is held (a thread started now could not run before the lock is freed).
// Finding out about the lock takes a wait, so it is asked only when it decides.
bool SendsInOwnThread(bool background, bool inBackground, const std::function<bool()>& loaderLockHeld);

// Only the mail client (MAPI) can carry files.
struct SendAttachmentChoice {
    bool reportFile = false;
    bool screenshot = false;
    bool additional = false;
};
SendAttachmentChoice ChooseSendAttachments(bool viaMapi, bool attachBugReport, bool haveScreenshot);

// The report file as the mail carries it: a copy of the saved file when it is to be attached
// and could be copied, else a file of the current report alone.
struct ReportFileCopy {
    bool writeReport = true;          // the current report is still to be written into the copy
    bool savedFileDeletable = false;  // the saved file goes once the mail is sent
};
ReportFileCopy PlanReportFileCopy(bool attachSavedFile, bool copied, bool deleteSavedFile, bool mailWasSaved);

// What follows the mail client's result (kNotSent when the mail client was not used).
struct AfterMailClient {
    bool tryMailto = false;
    bool mailtoBodyIsReport = false;  // mailto cannot carry the files: the report goes as the body
};
AfterMailClient AfterMailClientResult(int result, bool viaMailto, bool silent, bool filesCollected);

// What follows the final result. A saved report file that went to the mailto program stays, as
// that program may not have sent it yet.
struct SendEnd {
    bool showFailure = false;
    bool markSent = false;
    bool deleteSavedFile = false;
};
SendEnd EndOfSend(int result, bool silent, bool savedFileDeletable, bool mailtoTried);

}  // namespace brevant::crashreport
