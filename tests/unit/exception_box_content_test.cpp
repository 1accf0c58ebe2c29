// What the exception box shows for this program's settings and the variations of the show
// setting, the frozen-application report, the automatic actions and an exception that cannot
// continue.

#include "crashreport/ui/exception_box_content.h"

#include <gtest/gtest.h>

#include "crashreport/core/crash_exception.h"
#include "scripted_settings.h"

namespace brevant::crashreport {
namespace {

// One line, as the settings hold it.
const std::u16string kLongMessage = u"Access violation at address 00401234. Read of address 00000000.";
// The same message broken after its first sentence. The simple box shows this form, and the host
// receives it when messages are expanded.
const std::u16string kBrokenMessage = u"Access violation at address 00401234.\r\nRead of address 00000000.";

// This program's settings: send, show, continue, restart and close; send focused.
BoxSettings ThisProgram() {
    BoxSettings s;
    // Flags by button index in the order of the captions below: send, save, print, show, continue,
    // restart, close.
    s.visible = {true, false, false, true, true, true, true};
    s.captions = {u"send bug report",      u"save bug report",     u"print bug report", u"show bug report",
                  u"continue application", u"restart application", u"close application"};
    s.okCaption = u"&OK";
    s.detailsCaption = u"&Details";
    s.titleBar = u"%appname%";
    s.exceptMsg = u"An error occurred in the application.";
    s.frozenMsg = u"The application seems to be frozen.";
    // Without this flag the continue button would be disabled and no continue countdown could
    // start.
    s.automatic.canContinue = true;
    s.exceptionMessage = kLongMessage;
    s.programName = u"Brevant";
    return s;
}

TEST(ExceptionBoxContent, TheFullBoxShowsTheSettingsTextsAndButtons) {
    // The full box keeps the title bar text unexpanded and shows the general exception message,
    // not the exception's own.
    const BoxContent content = PrepareBoxContent(BoxKind::full, ThisProgram());
    EXPECT_FALSE(content.simpleBox);
    EXPECT_FALSE(content.withDetails);
    EXPECT_EQ(content.title, u"%appname%");
    EXPECT_EQ(content.message, u"An error occurred in the application.");
    EXPECT_EQ(content.shown, ThisProgram().visible);
    EXPECT_EQ(content.captions[bRestartApplication], u"restart application");
    EXPECT_EQ(content.focusedButton, bSendBugReport);
    EXPECT_FALSE(content.countdownButton);
    EXPECT_FALSE(content.continueDisabled);

    BoxSettings frozen = ThisProgram();
    frozen.frozen = true;
    // The frozen flag swaps in the frozen message.
    EXPECT_EQ(PrepareBoxContent(BoxKind::full, frozen).message, u"The application seems to be frozen.");

    BoxSettings shownAtOnce = ThisProgram();
    shownAtOnce.autoShowBugReport = true;
    // With the report shown at once, the full box opens its details area and hides the show
    // button, while send stays visible.
    const BoxContent withReport = PrepareBoxContent(BoxKind::full, shownAtOnce);
    EXPECT_TRUE(withReport.withDetails);
    EXPECT_FALSE(withReport.shown[bShowBugReport]);
    EXPECT_TRUE(withReport.shown[bSendBugReport]);
}

TEST(ExceptionBoxContent, TheSimpleBoxShowsTheMessageItselfUnderTheProgramsName) {
    // The simple box with details shows only continue, captioned "&OK", and show, captioned
    // "&Details". Its title is the program name, and its message is the exception's broken
    // message.
    const BoxContent content = PrepareBoxContent(BoxKind::simpleWithDetails, ThisProgram());
    EXPECT_TRUE(content.simpleBox);
    EXPECT_EQ(content.title, u"Brevant");
    EXPECT_EQ(content.message, kBrokenMessage);
    EXPECT_EQ(content.shown, (PerBoxButton<bool>{false, false, false, true, true, false, false}));
    EXPECT_EQ(content.captions[bContinueApplication], u"&OK");
    EXPECT_EQ(content.captions[bShowBugReport], u"&Details");

    // Without details only the continue (OK) button remains.
    const BoxContent plain = PrepareBoxContent(BoxKind::simple, ThisProgram());
    EXPECT_EQ(plain.shown, (PerBoxButton<bool>{false, false, false, false, true, false, false}));

    // Even with the report set to show at once, the simple box stays simple.
    BoxSettings shownAtOnce = ThisProgram();
    shownAtOnce.autoShowBugReport = true;
    shownAtOnce.frozen = true;
    // The frozen message still replaces the text, but autoShowBugReport does not open details in a
    // simple box.
    const BoxContent frozen = PrepareBoxContent(BoxKind::simple, shownAtOnce);
    EXPECT_FALSE(frozen.withDetails);
    EXPECT_EQ(frozen.message, u"The application seems to be frozen.");
}

// With both close and continue set to happen automatically, close wins the focus. Only the full
// box draws a countdown.
TEST(ExceptionBoxContent, AnAutomaticActionTakesTheFocusAndCountsDownInTheFullBoxOnly) {
    BoxSettings closing = ThisProgram();
    closing.automatic.close = true;
    closing.automatic.autoContinue = true;
    const BoxContent full = PrepareBoxContent(BoxKind::full, closing);
    EXPECT_EQ(full.focusedButton, bCloseApplication);
    EXPECT_EQ(full.countdownButton, bCloseApplication);
    const BoxContent simple = PrepareBoxContent(BoxKind::simple, closing);
    EXPECT_EQ(simple.focusedButton, bCloseApplication);  // closing the simple box closes the program
    EXPECT_FALSE(simple.countdownButton);

    BoxSettings continuing = ThisProgram();
    continuing.automatic.autoContinue = true;
    EXPECT_EQ(PrepareBoxContent(BoxKind::full, continuing).countdownButton, bContinueApplication);
    // Once the exception cannot continue, the continue countdown is dropped. Focus falls back to
    // the configured send button, and the full box disables continue, which the simple box never
    // does.
    continuing.automatic.canContinue = false;
    const BoxContent stuck = PrepareBoxContent(BoxKind::full, continuing);
    EXPECT_FALSE(stuck.countdownButton);
    EXPECT_EQ(stuck.focusedButton, bSendBugReport);
    EXPECT_TRUE(stuck.continueDisabled);
    EXPECT_FALSE(PrepareBoxContent(BoxKind::simple, continuing).continueDisabled);

    // A hidden close button leaves the countdown to the next action.
    BoxSettings noClose = closing;
    // With close hidden, the countdown moves to restart, the next action in priority.
    noClose.visible[bCloseApplication] = false;
    noClose.automatic.restart = true;
    EXPECT_EQ(PrepareBoxContent(BoxKind::full, noClose).countdownButton, bRestartApplication);
}

TEST(ExceptionBoxContent, TheShippedSettingsAndTheExceptionsFactsAreRead) {
    ScriptedHost host;
    // The program's settings come from the shipped settings stream, served by the scripted host.
    host.streams[ScriptedHost::kProgram] = ShippedSettingsStream();
    CrashExceptionFacts facts;
    facts.object.className = u"EAccessViolation";
    facts.object.message = kLongMessage;
    facts.canContinue = false;
    RefPtr<CrashException> exc = CrashException::Create(host, ScriptedHost::kProgram, facts, {});
    AutomaticActions automatic;
    automatic.restart = true;
    // The exception's facts set canContinue to false, and that overrides this true value in the
    // settings read back.
    automatic.canContinue = true;  // the exception's own word counts
    const BoxSettings settings = ReadBoxSettings(*exc, automatic, u"Brevant");
    EXPECT_EQ(settings.visible, ThisProgram().visible);
    EXPECT_EQ(settings.captions, ThisProgram().captions);
    EXPECT_EQ(settings.okCaption, u"&OK");
    EXPECT_EQ(settings.exceptMsg, u"An error occurred in the application.");
    EXPECT_EQ(settings.focusedButton, bSendBugReport);
    EXPECT_TRUE(settings.automatic.restart);
    EXPECT_FALSE(settings.automatic.canContinue);
    EXPECT_FALSE(settings.frozen);
    EXPECT_EQ(settings.exceptionMessage, kLongMessage);
    EXPECT_EQ(settings.programName, u"Brevant");
    // The messages were expanded from the class and the message broken into sentences.
    EXPECT_EQ(host.lastException.exceptionClass, u"EAccessViolation");
    EXPECT_EQ(host.lastException.exceptionMessage, kBrokenMessage);
    // Teardown releases the exception, then resets the global main settings to null so later tests
    // start without them.
    exc = nullptr;
    CrashSettings::SetMainSettings(nullptr);
}

}  // namespace
}  // namespace brevant::crashreport
