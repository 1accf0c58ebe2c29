// The decisions of mailing a report: its thread, its attachments and what follows each result.

#include <gtest/gtest.h>

#include "crashreport/delivery/send_route.h"

namespace brevant::crashreport {
namespace {

// Each row gives the inputs and the expected answers. lockAsked checks that the loader-lock
// callback is called only in the rows where its answer can still change the result.
TEST(SendRoute, OwnThreadOnlyForABackgroundSendOutsideOneAndWithoutTheLoaderLock) {
    struct Case {
        bool background, inBackground, lockHeld;
        bool ownThread, lockAsked;
    };
    // In these rows, only a background send from outside a background thread, with a callback
    // returning false, gets its own thread. The two rows that reach the callback are the ones that
    // call it.
    const Case cases[] = {
        {false, false, false, false, false}, {false, true, false, false, false}, {true, true, false, false, false},
        {true, false, false, true, true},    {true, false, true, false, true},
    };
    for (const Case& c : cases) {
        bool asked = false;
        const bool ownThread = SendsInOwnThread(c.background, c.inBackground, [&] {
            asked = true;
            return c.lockHeld;
        });
        // The streamed flags identify the failing row, since the loop keeps no row index.
        EXPECT_EQ(ownThread, c.ownThread) << c.background << c.inBackground << c.lockHeld;
        EXPECT_EQ(asked, c.lockAsked) << c.background << c.inBackground << c.lockHeld;
    }
}

TEST(SendRoute, OnlyTheMailClientCarriesAttachments) {
    struct Case {
        bool viaMapi, attachBugReport, haveScreenshot;
        bool reportFile, screenshot, additional;
    };
    // Without MAPI nothing is attached, even when both are wanted. With MAPI the additional files
    // always go, and the report file and screenshot each follow their own flag.
    const Case cases[] = {
        {false, true, true, false, false, false}, {true, false, false, false, false, true},
        {true, true, false, true, false, true},   {true, false, true, false, true, true},
        {true, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        const SendAttachmentChoice choice = ChooseSendAttachments(c.viaMapi, c.attachBugReport, c.haveScreenshot);
        EXPECT_EQ(choice.reportFile, c.reportFile) << c.viaMapi << c.attachBugReport << c.haveScreenshot;
        EXPECT_EQ(choice.screenshot, c.screenshot) << c.viaMapi << c.attachBugReport << c.haveScreenshot;
        EXPECT_EQ(choice.additional, c.additional) << c.viaMapi << c.attachBugReport << c.haveScreenshot;
    }
}

TEST(SendRoute, TheReportFileCopy) {
    struct Case {
        const char* name;
        bool attachSavedFile, copied, deleteSavedFile, mailWasSaved;
        bool writeReport, deletable;
    };
    // In these rows, writeReport is false only when the copy succeeded and the saved mail already
    // held this report. The saved file is deletable only when it was copied and deleteSavedFile is
    // set.
    const Case cases[] = {
        {"no saved file wanted: the report alone", false, false, true, true, true, false},
        {"the copy failed: the report alone, the saved file stays", true, false, true, true, true, false},
        {"a copy of a file without this report gets it", true, true, false, false, true, false},
        {"a copy of a file with this report is complete", true, true, false, true, false, false},
        {"a copied file may go after sending", true, true, true, true, false, true},
        {"a copied file without the report may go too", true, true, true, false, true, true},
    };
    for (const Case& c : cases) {
        const ReportFileCopy copy = PlanReportFileCopy(c.attachSavedFile, c.copied, c.deleteSavedFile, c.mailWasSaved);
        EXPECT_EQ(copy.writeReport, c.writeReport) << c.name;
        EXPECT_EQ(copy.savedFileDeletable, c.deletable) << c.name;
    }
}

// The result codes come from send_route.h. In these rows neither kSent nor kCancelledByUser leads
// on to mailto.
TEST(SendRoute, MailtoFollowsAnUnsentMailWhenAllowedAndNotSilent) {
    struct Case {
        int result;
        bool viaMailto, silent, filesCollected;
        bool tryMailto, bodyIsReport;
    };
    // Only kNotSent, with mailto allowed and not silent, tries mailto. Of those rows, the body is
    // the report only when files were collected, which is the difference between the first two
    // rows.
    const Case cases[] = {
        {kNotSent, true, false, false, true, false},  {kNotSent, true, false, true, true, true},
        {kNotSent, false, false, true, false, false}, {kNotSent, true, true, true, false, false},
        {kSent, true, false, true, false, false},     {kCancelledByUser, true, false, true, false, false},
    };
    for (const Case& c : cases) {
        const AfterMailClient next = AfterMailClientResult(c.result, c.viaMailto, c.silent, c.filesCollected);
        EXPECT_EQ(next.tryMailto, c.tryMailto) << c.result << c.viaMailto << c.silent << c.filesCollected;
        EXPECT_EQ(next.mailtoBodyIsReport, c.bodyIsReport) << c.result << c.viaMailto << c.silent << c.filesCollected;
    }
}

TEST(SendRoute, TheEndOfEachResult) {
    struct Case {
        const char* name;
        int result;
        bool silent, deletable, mailtoTried;
        bool showFailure, markSent, deleteSavedFile;
    };
    // A failure is shown only for a kNotSent that is not silent. kSent marks the report sent, but
    // the saved file is deleted only when it is deletable and the mailto program was not the
    // sender.
    const Case cases[] = {
        {"not sent: the failure is shown", kNotSent, false, true, false, true, false, false},
        {"not sent silently: nothing shown", kNotSent, true, true, false, false, false, false},
        {"cancelled: nothing shown", kCancelledByUser, false, true, false, false, false, false},
        {"sent: the saved file goes", kSent, false, true, false, false, true, true},
        {"sent, the file kept", kSent, false, false, false, false, true, false},
        {"sent by the mailto program: the file stays", kSent, false, true, true, false, true, false},
    };
    for (const Case& c : cases) {
        const SendEnd end = EndOfSend(c.result, c.silent, c.deletable, c.mailtoTried);
        EXPECT_EQ(end.showFailure, c.showFailure) << c.name;
        EXPECT_EQ(end.markSent, c.markSent) << c.name;
        EXPECT_EQ(end.deleteSavedFile, c.deleteSavedFile) << c.name;
    }
}

}  // namespace
}  // namespace brevant::crashreport
