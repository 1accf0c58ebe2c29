// The exception box's layout, computed with letters 6 pixels wide and lines 13 high: the
// button groups and rows for the usual button sets, the icon, the details area and the
// message's sentence breaks.

#include <gtest/gtest.h>

#include <string>

#include "crashreport/ui/exception_box_layout.h"
#include "fixed_width_measure.h"

namespace brevant::crashreport {
namespace {

const std::u16string kMessage = u"An error occurred in the application.";  // 37 letters: 222 x 13

// This program's captions; each slot is 6 pixels a letter plus 39:
// send 129, save 129, print 135, show 129, continue 159, restart 153, close 141.
BoxLayoutInput FullBox(std::initializer_list<BoxButton> shown) {
    BoxLayoutInput input;
    input.captions = {u"send bug report",      u"save bug report",     u"print bug report", u"show bug report",
                      u"continue application", u"restart application", u"close application"};
    for (BoxButton b : shown) input.shown[b] = true;
    input.message = kMessage;
    input.screen = {1024, 768};
    input.captionHeight = 18;
    return input;
}

BoxLayout LayOut(const BoxLayoutInput& input) {
    return LayOutExceptionBox(input, FixedWidthMeasure());
}

void ExpectButtons(const BoxLayout& layout, const PerBoxButton<std::optional<PixelRect>>& expected) {
    for (int b = 0; b < kBoxButtonCount; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(layout.buttons[b], expected[b]);
    }
}

TEST(ExceptionBoxLayout, ThisProgramsButtonsStackAtTheRightWithSendAndShowBottomLeft) {
    const BoxLayout layout =
        LayOut(FullBox({bSendBugReport, bShowBugReport, bContinueApplication, bRestartApplication, bCloseApplication}));
    EXPECT_TRUE(layout.stacked);
    EXPECT_EQ(layout.rows, 3);
    EXPECT_EQ(layout.buttonHeight, 22);
    EXPECT_EQ(layout.rightGroupWidth, 159);
    EXPECT_EQ(layout.paintBufferWidth, 155);
    // Needed 129 + 129 + 159 + 8 = 425; the message keeps 159 + 34 free beside it: 222 + 193 = 415.
    EXPECT_EQ(layout.client, (PixelSize{425, 87}));
    EXPECT_EQ(layout.message, (PixelRect{11, 12, 222, 13}));
    // Three rows from y = 7 (the first row moves up beside the message, but not above 7).
    ExpectButtons(layout, {PixelRect{6, 59, 125, 22}, std::nullopt, std::nullopt, PixelRect{135, 59, 125, 22},
                           PixelRect{264, 7, 155, 22}, PixelRect{264, 33, 155, 22}, PixelRect{264, 59, 155, 22}});
    EXPECT_FALSE(layout.icon);
    EXPECT_FALSE(layout.details);
}

TEST(ExceptionBoxLayout, TheIconTakesRoomAndAShortMessageStandsBesideItsMiddle) {
    BoxLayoutInput input =
        FullBox({bSendBugReport, bShowBugReport, bContinueApplication, bRestartApplication, bCloseApplication});
    input.withIcon = true;
    const BoxLayout layout = LayOut(input);
    EXPECT_EQ(layout.icon, (PixelRect{9, 10, 32, 32}));
    EXPECT_EQ(layout.message, (PixelRect{51, 18, 222, 13}));
    EXPECT_EQ(layout.client.width, 222 + 193 + 40);
    EXPECT_EQ(layout.buttons[bContinueApplication], (PixelRect{294, 7, 155, 22}));

    // A message of two lines or more starts at the top, and the buttons follow its height.
    input.message = std::u16string(80, u'x') + u" " + std::u16string(80, u'y');  // wraps at 664 - 233
    const BoxLayout tall = LayOut(input);
    EXPECT_EQ(tall.message, (PixelRect{51, 12, 480, 26}));
    // The box shows the lines as they were broken here.
    EXPECT_EQ(tall.messageText, std::u16string(80, u'x') + u"\r\n" + std::u16string(80, u'y'));
    EXPECT_EQ(tall.buttons[bContinueApplication]->top, 7);  // 26 + 5 - 26 = 5, kept at 7
    EXPECT_EQ(tall.buttons[bCloseApplication]->top, 59);
}

TEST(ExceptionBoxLayout, OneProgramButtonPutsEveryButtonOnOneRowBelowTheMessage) {
    const BoxLayout layout = LayOut(FullBox({bSendBugReport, bShowBugReport, bCloseApplication}));
    EXPECT_FALSE(layout.stacked);
    EXPECT_EQ(layout.rows, 2);
    EXPECT_EQ(layout.client, (PixelSize{407, 72}));  // 129 + 129 + 141 + 8
    ExpectButtons(layout, {PixelRect{6, 44, 125, 22}, std::nullopt, std::nullopt, PixelRect{135, 44, 125, 22},
                           std::nullopt, std::nullopt, PixelRect{264, 44, 137, 22}});
}

TEST(ExceptionBoxLayout, ProgramButtonsAloneStandInOneRowAtTheRight) {
    const BoxLayout layout = LayOut(FullBox({bContinueApplication, bRestartApplication, bCloseApplication}));
    EXPECT_FALSE(layout.stacked);
    EXPECT_EQ(layout.rows, 2);
    EXPECT_EQ(layout.client.width, 159 + 153 + 141 + 8);
    ExpectButtons(layout, {std::nullopt, std::nullopt, std::nullopt, std::nullopt, PixelRect{6, 44, 155, 22},
                           PixelRect{165, 44, 149, 22}, PixelRect{318, 44, 137, 22}});
}

TEST(ExceptionBoxLayout, TwoProgramButtonsStackInTwoRowsWithRestartBesideTheMessageWithoutContinue) {
    const BoxLayout layout = LayOut(FullBox({bSendBugReport, bRestartApplication, bCloseApplication}));
    EXPECT_TRUE(layout.stacked);
    EXPECT_EQ(layout.rows, 2);
    EXPECT_EQ(layout.rightGroupWidth, 153);
    EXPECT_EQ(layout.buttons[bRestartApplication], (PixelRect{layout.client.width - 155, 18, 149, 22}));
    EXPECT_EQ(layout.buttons[bCloseApplication], (PixelRect{layout.client.width - 155, 44, 149, 22}));
    EXPECT_EQ(layout.buttons[bSendBugReport], (PixelRect{6, 44, 125, 22}));
    EXPECT_EQ(layout.client.height, 18 + 2 * 26 + 2);
}

TEST(ExceptionBoxLayout, WithoutProgramButtonsTheOthersStillStandBelowTheMessage) {
    const BoxLayout layout = LayOut(FullBox({bSendBugReport, bSaveBugReport}));
    ASSERT_TRUE(layout.buttons[bSendBugReport]);
    EXPECT_GE(layout.buttons[bSendBugReport]->top, layout.message.Bottom());
    EXPECT_GE(layout.client.height, layout.buttons[bSendBugReport]->Bottom());
    EXPECT_EQ(layout.buttons[bSaveBugReport], (PixelRect{135, 44, 125, 22}));
}

TEST(ExceptionBoxLayout, ClassicButtonsAreTaller) {
    BoxLayoutInput input = FullBox({bSendBugReport, bContinueApplication, bCloseApplication});
    input.uglyButtons = true;
    const BoxLayout layout = LayOut(input);
    EXPECT_EQ(layout.buttonHeight, 26);
    EXPECT_EQ(layout.buttons[bCloseApplication]->top, 18 + 30);
    EXPECT_EQ(layout.client.height, 18 + 2 * 30 + 2);
}

BoxLayoutInput SimpleBox(bool withDetails) {
    BoxLayoutInput input = FullBox({bContinueApplication});
    input.simpleBox = true;
    input.captions[bContinueApplication] = u"&OK";  // 57: widened to 79
    input.captions[bShowBugReport] = u"&Details";   // 87
    input.shown[bShowBugReport] = withDetails;
    input.message = u"Access violation at address $00401234.";  // 228 x 13
    return input;
}

TEST(ExceptionBoxLayout, TheSimpleBoxCentresAStandardOkButtonAndTheDetailsButtonBesideIt) {
    const BoxLayout alone = LayOut(SimpleBox(false));
    EXPECT_EQ(alone.buttonHeight, 23);
    EXPECT_EQ(alone.widths[bContinueApplication], 79);
    EXPECT_EQ(alone.client, (PixelSize{248, 18 + 46 + 15}));
    ExpectButtons(alone, {std::nullopt, std::nullopt, std::nullopt, std::nullopt, PixelRect{86, 45, 75, 23},
                          std::nullopt, std::nullopt});

    const BoxLayout both = LayOut(SimpleBox(true));
    EXPECT_EQ(both.client.width, 248);
    ExpectButtons(both, {std::nullopt, std::nullopt, std::nullopt, PixelRect{123, 45, 83, 23},
                         PixelRect{42, 45, 75, 23}, std::nullopt, std::nullopt});
}

TEST(ExceptionBoxLayout, AWideMessageIsCutToTwoThirdsOfTheScreen) {
    BoxLayoutInput input = SimpleBox(false);
    input.screen = {600, 400};
    input.message = std::u16string(120, u'w');  // one word, 720 pixels
    const BoxLayout layout = LayOut(input);
    EXPECT_EQ(layout.message.width, 400);
    EXPECT_EQ(layout.client.width, 420);
}

TEST(ExceptionBoxLayout, TheDetailsAreaWidensTheBoxAndFillsTheScreenItMayTake) {
    BoxLayoutInput input = FullBox({bSendBugReport, bContinueApplication, bRestartApplication, bCloseApplication});
    input.withDetails = true;
    const BoxLayout layout = LayOut(input);
    EXPECT_EQ(layout.client, (PixelSize{664, 87 + 491}));
    EXPECT_EQ(layout.details, (PixelRect{5, 89, 655, 485}));
    EXPECT_EQ(layout.buttons[bContinueApplication]->left, 664 - 159 - 2);

    input.screen = {800, 480};  // 480 - 5 x 18 leaves 390
    const BoxLayout low = LayOut(input);
    EXPECT_EQ(low.client.height, 390);
    EXPECT_EQ(low.details, (PixelRect{5, 89, 655, 390 - 87 - 6}));

    input.screen = {400, 100};  // too low for any details: the part above stays whole
    const BoxLayout tiny = LayOut(input);
    EXPECT_EQ(tiny.client.height, 87);
    EXPECT_EQ(tiny.details->height, 0);
    EXPECT_EQ(tiny.client.width, 415);  // 664 is cut to 400 - 90, less than the box needs anyway
}

TEST(ExceptionBoxLayout, TheListGrowsOnlyByLessThanItGot) {
    EXPECT_EQ(ListGrowth(100, 80), 20);
    EXPECT_EQ(ListGrowth(159, 80), 79);
    EXPECT_EQ(ListGrowth(160, 80), 0);
    EXPECT_EQ(ListGrowth(80, 80), 0);
    EXPECT_EQ(ListGrowth(50, 80), 0);
}

TEST(ExceptionBoxLayout, SentencesBreakOnlyInsideTheMessage) {
    const std::u16string a19(19, u'a'), b20(20, u'b'), c7(7, u'c');
    // Periods at 20 and 42 of 50: the first breaks, the second lies in the last ten.
    EXPECT_EQ(BreakMessageIntoSentences(a19 + u". " + b20 + u". " + c7), a19 + u".\r\n" + b20 + u". " + c7);
    // A period at 19 is too early.
    const std::u16string early = std::u16string(18, u'a') + u". " + std::u16string(30, u'b');
    EXPECT_EQ(BreakMessageIntoSentences(early), early);
    // Shorter than 30: never broken.
    EXPECT_EQ(BreakMessageIntoSentences(u"Short one. Another one. End."), u"Short one. Another one. End.");
    // Several breaks, each where its period was.
    const std::u16string three = a19 + u". " + b20 + u". " + b20 + u". " + std::u16string(12, u'c');
    EXPECT_EQ(BreakMessageIntoSentences(three),
              a19 + u".\r\n" + b20 + u".\r\n" + b20 + u".\r\n" + std::u16string(12, u'c'));
    EXPECT_EQ(BreakMessageIntoSentences(u""), u"");
    // A period not followed by a space, and two periods in a row.
    const std::u16string odd = a19 + u".." + b20 + u".x" + b20;
    EXPECT_EQ(BreakMessageIntoSentences(odd), odd);
}

}  // namespace
}  // namespace brevant::crashreport
