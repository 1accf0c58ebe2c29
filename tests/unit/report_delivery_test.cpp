// The delivery actions: handlers first, the work unless one handled it, the automatic mail and
// clipboard at the first complete report, the automatic save once, and the screenshot taken on
// first use.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf16_text.h"
#include "crashreport/core/report_delivery.h"
#include "scripted_settings.h"

namespace brevant::crashreport {
namespace {

// A picture that only counts its references.
class CountedPicture final : public INVBitmap {
public:
    // The picture answers no identifier and writes nullptr, as the reference-counting contract
    // expects for a missing interface.
    std::int32_t QueryInterface(const InterfaceId&, void** object) override {
        *object = nullptr;
        return kInterfaceMissing;
    }
    // The counters never delete anything, because the picture is a member of RecordingDelivery and
    // outlives every RefPtr that holds it.
    std::uint32_t AddRef() override { return ++references; }
    std::uint32_t Release() override { return --references; }
    std::int32_t GetWidth() override { return 1; }
    std::int32_t GetHeight() override { return 1; }
    bool Draw(void*, std::int32_t, std::int32_t) override { return false; }
    std::string AsBmpStr() override { return {}; }
    std::string AsPngStr(TPngFormat) override { return {}; }
    bool SaveBmp(const std::u16string&) override { return false; }
    bool SavePng(const std::u16string&, TPngFormat) override { return false; }
    INVBitmap* Zoom(std::int32_t, std::int32_t) override { return nullptr; }
    std::uint32_t references = 0;
};

// Each platform call is recorded as a short text in calls, so a test can compare the exact order
// of delivery steps as one vector.
class RecordingDelivery final : public DeliveryPlatform {
public:
    // The member picture is handed out in a RefPtr, which adds a reference; when captureFails is
    // set, null is returned instead and the capture counts as failed.
    RefPtr<INVBitmap> CaptureScreen(bool appOnly) override {
        calls.push_back(appOnly ? "capture app" : "capture screen");
        return captureFails ? nullptr : RefPtr<INVBitmap>(&picture);
    }
    // The recorded text adds "+picture", "background" and "silent" only for a present screenshot
    // and for set flags, so one string shows all three.
    int SendReport(CrashException&, const std::u16string& report, RefPtr<INVBitmap> screenshot, void*,
                   bool background, bool silent) override {
        calls.push_back("send " + ToUtf8(report) + (screenshot ? " +picture" : "") + (background ? " background" : "") +
                        (silent ? " silent" : ""));
        return 1;
    }
    bool SaveReportAutomatically(CrashException&, const std::u16string& report) override {
        calls.push_back("save " + ToUtf8(report));
        return true;
    }
    bool SaveReportInteractively(CrashException&, const std::u16string& report, void*) override {
        calls.push_back("save as " + ToUtf8(report));
        return true;
    }
    bool PrintReport(CrashException&, const std::u16string& report, void*) override {
        calls.push_back("print " + ToUtf8(report));
        return true;
    }
    void CopyToClipboard(const std::u16string& text) override { calls.push_back("clipboard " + ToUtf8(text)); }
    void RestoreArrowCursor() override { calls.push_back("arrow"); }
    // The action is recorded by its integer value; returning true for handledAction tells the
    // caller that a handler took the action over.
    bool FireAction(TExceptAction action, CrashException&, void*) override {
        calls.push_back("fire " + std::to_string(static_cast<int>(action)));
        return action == handledAction;
    }

    std::vector<std::string> calls;
    CountedPicture picture;
    bool captureFails = false;
    TExceptAction handledAction = TExceptAction::eaHelp;  // none of the delivery actions
};

class ReportDeliveryTest : public ::testing::Test {
protected:
    // Each test gets a fresh exception built from the shipped settings stream and this delivery
    // platform, with a fixed bug report text that the actions deliver.
    void SetUp() override {
        host.streams[ScriptedHost::kProgram] = ShippedSettingsStream();
        exc = CrashException::Create(host, ScriptedHost::kProgram, {}, {.delivery = &delivery});
        exc->SetBugReport(u"the report");
    }
    // The exception is dropped and the main settings are cleared, so no state carries over into
    // the next test.
    void TearDown() override {
        exc = nullptr;
        CrashSettings::SetMainSettings(nullptr);
    }
    ScriptedHost host;
    RecordingDelivery delivery;
    RefPtr<CrashException> exc;
};

using Calls = std::vector<std::string>;

TEST_F(ReportDeliveryTest, EachActionFiresItsHandlersAroundTheWorkAndRestoresTheCursor) {
    // With the screenshot off, no capture is recorded and the send has no picture; each action
    // fires one number before its work and another after it, then restores the arrow cursor.
    exc->SetAppendScreenShot(false);
    exc->SendBugReport(nullptr);
    exc->SaveBugReport(nullptr);
    exc->PrintBugReport(nullptr);
    EXPECT_EQ(delivery.calls, (Calls{"fire 0", "send the report background", "fire 6", "arrow", "fire 1",
                                     "save as the report", "fire 7", "arrow", "fire 2", "print the report", "fire 8",
                                     "arrow"}));
}

TEST_F(ReportDeliveryTest, AHandledActionDoesNoWork) {
    // Once print is handled, its handler fires and both the print and the later fire are skipped,
    // but the cursor is still restored.
    delivery.handledAction = TExceptAction::eaPrintBugReport;
    exc->PrintBugReport(nullptr);
    EXPECT_EQ(delivery.calls, (Calls{"fire 2", "arrow"}));
}

TEST_F(ReportDeliveryTest, TheScreenshotIsTakenOnceAndAFailedCaptureTurnsScreenshotsOff) {
    ASSERT_TRUE(exc->GetCreateScreenShot());
    // Two reads give the same picture but record only one capture call, so the first read keeps
    // the picture for the later ones.
    EXPECT_EQ(exc->GetScreenShot(), &delivery.picture);
    EXPECT_EQ(exc->GetScreenShot(), &delivery.picture);
    EXPECT_EQ(delivery.calls, (Calls{"capture screen"})) << "the shipped settings capture the whole screen";
    exc->SendBugReport(nullptr);
    // The send is at index 2 because calls[0] is the capture and calls[1] is the fire before the
    // send.
    EXPECT_EQ(delivery.calls[2], "send the report +picture background");

    // A second exception holds no picture yet, so its first read tries the capture, which is now
    // set to fail.
    RefPtr<CrashException> other = CrashException::Create(host, ScriptedHost::kProgram, {}, {.delivery = &delivery});
    delivery.captureFails = true;
    EXPECT_EQ(other->GetScreenShot(), nullptr);
    // The failed capture turns the create-screenshot setting off.
    EXPECT_FALSE(other->GetCreateScreenShot());
    // SetScreenShot stores the program's own picture even while the setting is off.
    other->SetScreenShot(&delivery.picture);
    EXPECT_EQ(other->GetScreenShot(), &delivery.picture) << "a picture set by the program is kept";
}

TEST_F(ReportDeliveryTest, AutomaticActionsActAtTheFirstCompleteReportOnly) {
    exc->SetAutoSend(true);
    exc->SetAutoClipboard(true);
    exc->SetAppendScreenShot(false);
    // A report that is not yet complete (first argument false) triggers no action at all.
    AutoActionsCallback(false, u"partial", exc.get());
    EXPECT_TRUE(delivery.calls.empty());
    // At the complete report the save writes the stored bug report text, while the send (silent,
    // in the background) and the clipboard use the text passed in here.
    AutoActionsCallback(true, u"complete", exc.get());
    // The report file is saved before the mail attaches a copy of it.
    EXPECT_EQ(delivery.calls, (Calls{"fire 1", "save the report", "fire 7", "fire 0", "send complete background silent",
                                     "fire 6", "clipboard complete"}));
    EXPECT_TRUE(exc->MailWasSaved());
    // A second complete report adds nothing, so the automatic actions act only once.
    AutoActionsCallback(true, u"complete", exc.get());
    EXPECT_EQ(delivery.calls.size(), 7u);
    // AutoSaveOnce also does nothing once the automatic save has happened.
    AutoSaveOnce(delivery, *exc);
    EXPECT_EQ(delivery.calls.size(), 7u) << "the report is saved once";
}

TEST_F(ReportDeliveryTest, WithoutAutoSendOnlyTheClipboardIsServedAndAnEmptyReportIsNotMailed) {
    exc->SetAutoSend(true);
    exc->SetAutoClipboard(false);
    // An empty complete report mails nothing, and with the clipboard off not even the save runs,
    // so no call is recorded.
    AutoActionsCallback(true, u"", exc.get());
    EXPECT_EQ(delivery.calls, Calls{});
}

TEST_F(ReportDeliveryTest, AutoSaveIfNotSentSkipsTheSaveAfterAMail) {
    exc->SetAutoSaveIfNotSent(true);
    // With save-if-not-sent on, a sent mail suppresses the save; once that flag is cleared, the
    // save runs between its two fires.
    exc->SetMailWasSent(true);
    AutoSaveOnce(delivery, *exc);
    EXPECT_TRUE(delivery.calls.empty());
    exc->SetMailWasSent(false);
    AutoSaveOnce(delivery, *exc);
    EXPECT_EQ(delivery.calls, (Calls{"fire 1", "save the report", "fire 7"}));
}

}  // namespace
}  // namespace brevant::crashreport
