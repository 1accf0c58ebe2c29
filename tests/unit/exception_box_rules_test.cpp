// The exception box's decisions (automatic buttons, the disabled continue button, closing and
// pressing) and its painting arithmetic (caption place, countdown marker, colour shifts, fades).

#include <gtest/gtest.h>

#include "crashreport/ui/box_button_painting.h"
#include "crashreport/ui/colour_arithmetic.h"
#include "crashreport/ui/exception_box_rules.h"

namespace brevant::crashreport {
namespace {

// Value-initialised, so every button not listed stays false.
PerBoxButton<bool> Shown(std::initializer_list<BoxButton> buttons) {
    PerBoxButton<bool> shown{};
    for (BoxButton b : buttons) shown[b] = true;
    return shown;
}

const PerBoxButton<bool> kAllProgramButtons = Shown({bContinueApplication, bRestartApplication, bCloseApplication});

TEST(ExceptionBoxRules, AutomaticActionsPreferClosingThenRestartingThenContinuing) {
    struct Case {
        AutomaticActions actions;
        PerBoxButton<bool> shown;
        std::optional<BoxButton> button;
    };
    // The braces fill close, restart, autoContinue and canContinue in that order. Close is tried
    // first, then restart, then continue, and a request counts only when its button is shown.
    // Continue also needs canContinue.
    const Case cases[] = {
        {{true, true, true, true}, kAllProgramButtons, bCloseApplication},
        {{false, true, true, true}, kAllProgramButtons, bRestartApplication},
        {{false, false, true, true}, kAllProgramButtons, bContinueApplication},
        {{false, false, true, false}, kAllProgramButtons, std::nullopt},            // cannot continue
        {{true, false, false, true}, Shown({bContinueApplication}), std::nullopt},  // close not shown
        {{true, true, false, true}, Shown({bRestartApplication}), bRestartApplication},
        {{false, false, false, true}, kAllProgramButtons, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AutomaticButton(c.actions, c.shown), c.button);
}

TEST(ExceptionBoxRules, ContinueIsDisabledOnlyWhenSomethingElseIsOffered) {
    // Continue is disabled only when the exception cannot continue and restart or close is also
    // shown. Alone it stays enabled.
    EXPECT_TRUE(ContinueStandsDisabled(kAllProgramButtons, false));
    EXPECT_TRUE(ContinueStandsDisabled(Shown({bContinueApplication, bCloseApplication}), false));
    EXPECT_FALSE(ContinueStandsDisabled(kAllProgramButtons, true));
    // Alone it stays enabled: pressing it then closes the program.
    EXPECT_FALSE(ContinueStandsDisabled(Shown({bContinueApplication, bSendBugReport}), false));
    EXPECT_FALSE(ContinueStandsDisabled(Shown({bRestartApplication, bCloseApplication}), false));
}

TEST(ExceptionBoxRules, ButtonsAndClosingChooseTheirOperation) {
    EXPECT_EQ(OperationOfButton(bShowBugReport, true), BoxOperation::ShowReport);
    EXPECT_EQ(OperationOfButton(bSendBugReport, true), BoxOperation::Send);
    EXPECT_EQ(OperationOfButton(bSaveBugReport, false), BoxOperation::Save);
    EXPECT_EQ(OperationOfButton(bPrintBugReport, false), BoxOperation::Print);
    EXPECT_EQ(OperationOfButton(bContinueApplication, true), BoxOperation::Continue);
    // A continue button on an exception that cannot continue closes the program instead.
    EXPECT_EQ(OperationOfButton(bContinueApplication, false), BoxOperation::Close);
    EXPECT_EQ(OperationOfButton(bRestartApplication, false), BoxOperation::Restart);

    struct Case {
        int focused;
        PerBoxButton<bool> present;
        bool canContinue, simpleBox;
        std::optional<BoxOperation> operation;
    };
    // A focused program button gives its own operation. With another button focused, closing the
    // full box continues if possible, else closes when close is shown, else restarts. With no
    // program button, closing does nothing. The simple box closes or continues by canContinue
    // alone, even with nothing shown.
    const Case cases[] = {
        {bRestartApplication, kAllProgramButtons, true, false, BoxOperation::Restart},
        {bCloseApplication, Shown({bContinueApplication}), true, false, BoxOperation::Close},
        {bContinueApplication, kAllProgramButtons, false, false, BoxOperation::Close},
        {bSendBugReport, kAllProgramButtons, true, false, BoxOperation::Continue},
        {bSendBugReport, kAllProgramButtons, false, false, BoxOperation::Close},
        {bSendBugReport, Shown({bContinueApplication, bRestartApplication}), false, false, BoxOperation::Restart},
        {bSendBugReport, Shown({bSendBugReport}), true, false, std::nullopt},
        {bShowBugReport, Shown({bContinueApplication}), false, true, BoxOperation::Close},
        {bShowBugReport, Shown({bContinueApplication}), true, true, BoxOperation::Continue},
        {-1, Shown({}), true, true, BoxOperation::Close},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focused);
        EXPECT_EQ(OperationOnClose(c.focused, c.present, c.canContinue, c.simpleBox), c.operation);
    }
}

TEST(BoxButtonPainting, TheCaptionIsCentredRightOfTheImage) {
    EXPECT_EQ(ButtonCaptionX(155, 90), 42);
    EXPECT_EQ(ButtonCaptionX(125, 90), 27);
    EXPECT_EQ(ButtonCaptionX(75, 18), 38);
}

TEST(BoxButtonPainting, TheCountdownMarkerCrossesTheButtonInTheDelayAndThenPressesIt) {
    // Flat look over 155 pixels in 60 s: half way at 30 s, the end just after 60 s.
    EXPECT_EQ(CountdownMarkerX(0, 155, 60, false), 0);
    // 155 × 30000 / 60000 = 77.5, which rounds to 78.
    EXPECT_EQ(CountdownMarkerX(30000, 155, 60, false), 78);
    EXPECT_EQ(CountdownMarkerX(60000, 155, 60, false), 155);
    // The countdown runs out only when the marker passes the width: 155 does not, and 156 does.
    EXPECT_FALSE(CountdownRanOut(155, 155, false));
    EXPECT_EQ(CountdownMarkerX(60200, 155, 60, false), 156);
    EXPECT_TRUE(CountdownRanOut(156, 155, false));
    // Classic look: inside the frame, from 5 to the width less 6.
    EXPECT_EQ(CountdownMarkerX(0, 155, 60, true), 5);
    // The classic look runs from 5 across width minus 11: 5 + 144 = 149 at the full delay, and
    // 60500 ms gives 150.2, which becomes 150, past 149.
    EXPECT_EQ(CountdownMarkerX(60000, 155, 60, true), 149);
    EXPECT_FALSE(CountdownRanOut(149, 155, true));
    EXPECT_EQ(CountdownMarkerX(60500, 155, 60, true), 150);
    EXPECT_TRUE(CountdownRanOut(150, 155, true));
    // An hour's countdown over a wide button: the product passes 32 bits.
    EXPECT_EQ(CountdownMarkerX(2000000, 2000, 3600, false), 1111);
}

TEST(ColourArithmetic, ShiftsGoTheOtherWayWhenTwoChannelsWouldLeaveTheRange) {
    EXPECT_EQ(LighterOrDarker(0xC0C0C0, 0x101010), 0xD0D0D0u);
    // Adding 0x10 would push all three 0xF0 channels past 255, so the step is subtracted instead.
    EXPECT_EQ(LighterOrDarker(0xF0F0F0, 0x101010), 0xE0E0E0u);
    EXPECT_EQ(LighterOrDarker(0x00FFC0, 0x101010), 0x10FFD0u);  // one channel over: capped, still lighter
    EXPECT_EQ(LighterOrDarker(0xF8F8F0, 0x101010), 0xE8E8E0u);  // two over: darker
    EXPECT_EQ(LighterOrDarker(0x102030, 0x020102), 0x122132u);  // a step of its own per channel
    // The mirror rule: subtract, unless two or more channels would drop below 0, as 0x08 does
    // here.
    EXPECT_EQ(DarkerOrLighter(0xD4D0C8, 0x101010), 0xC4C0B8u);
    EXPECT_EQ(DarkerOrLighter(0x080808, 0x101010), 0x181818u);
    EXPECT_EQ(DarkerOrLighter(0x08FF08, 0x101010), 0x18FF18u);  // two under: lighter, capped at 255
    // Each channel is halved and truncated: 0x03 becomes 0x01, 0x01 becomes 0x00.
    EXPECT_EQ(HalfStep(0x101010), 0x080808u);
    EXPECT_EQ(HalfStep(0x030102), 0x010001u);
}

TEST(ColourArithmetic, MixingWeighsEachChannel) {
    // Each channel is first × n / d plus second × (d − n) / d, truncated: 255 × 7 / 8 = 223.1,
    // giving 0xDF. In the third case the high byte is 255 / 4 = 63.75, giving 0x3F.
    EXPECT_EQ(MixColours(0xFFFFFF, 0x000000, 7, 8), 0xDFDFDFu);
    EXPECT_EQ(MixColours(0xFFFFFF, 0x404040, 0, 8), 0x404040u);  // the last fade frame: the end colour
    EXPECT_EQ(MixColours(0x0000FF, 0xFF0000, 3, 4), 0x3F00BFu);
    // The first argument lands in the lowest byte.
    EXPECT_EQ(PackColour(0x11, 0x22, 0x33), 0x332211u);
}

}  // namespace
}  // namespace brevant::crashreport
