/*
 * Turns an exception's settings into what its box shows, and its show setting into how it is
 * presented at all. ReadBoxSettings copies the settings out of the exception into a BoxSettings.
 * PrepareBoxContent then chooses the title, message, buttons, captions, focus, countdown and
 * continue state from that BoxSettings, with ChooseButtons handling the full box and the simple
 * boxes differently. ChoosePresentation and BoxMode map the show setting to a presentation and a
 * box mode, and ConsoleOutput gives the text a program without windows writes instead.
 */
#include "crashreport/ui/exception_box_content.h"

#include "crashreport/core/crash_exception.h"
#include "crashreport/ui/exception_box_layout.h"

namespace brevant::crashreport {

namespace {

// An automatic action's button takes the focus (from the visibility settings: the simple box
// shows fewer buttons, but closing it still carries out that action).
int FocusedButton(const BoxSettings& settings) {
    const std::optional<BoxButton> automatic = AutomaticButton(settings.automatic, settings.visible);
    // Without an automatic action whose button is visible, the FocusedBtn setting stands
    // unchanged.
    return automatic ? *automatic : settings.focusedButton;
}

void ChooseButtons(BoxKind kind, const BoxSettings& settings, BoxContent& content) {
    if (!content.simpleBox) {
        // The full box shows the visible buttons with their own captions.
        content.shown = settings.visible;
        content.captions = settings.captions;
        // The report is on view already.
        if (content.withDetails) content.shown[bShowBugReport] = false;
        return;
    }
    // shown and captions start out all false and empty, so a simple box shows only continue with
    // the OK caption and, for simpleWithDetails, the details button; every other button stays
    // hidden.
    content.shown[bContinueApplication] = true;
    content.captions[bContinueApplication] = settings.okCaption;
    content.shown[bShowBugReport] = kind == BoxKind::simpleWithDetails;
    content.captions[bShowBugReport] = settings.detailsCaption;
}

}  // namespace

BoxContent PrepareBoxContent(BoxKind kind, const BoxSettings& settings) {
    BoxContent content;
    // Both simpleWithDetails and simple count as simple boxes; only the full box can show the
    // report at once.
    content.simpleBox = kind != BoxKind::full;
    content.withDetails = !content.simpleBox && settings.autoShowBugReport;
    content.focusedButton = FocusedButton(settings);
    if (!content.simpleBox) {
        content.title = settings.titleBar;
        content.message = settings.frozen ? settings.frozenMsg : settings.exceptMsg;
    } else {
        // The simple box takes the program's name as its title and breaks the raw exception
        // message itself, while the full box uses texts that are already expanded; both use the
        // frozen message for a frozen application.
        content.title = settings.programName;
        content.message = settings.frozen ? settings.frozenMsg : BreakMessageIntoSentences(settings.exceptionMessage);
    }
    // Must run before the two checks below, which read content.shown.
    ChooseButtons(kind, settings, content);
    // Only the full box counts down; a simple box keeps no countdown button.
    if (!content.simpleBox) content.countdownButton = AutomaticButton(settings.automatic, content.shown);
    // A simple box never shows restart or close, so this stays false there.
    content.continueDisabled = ContinueStandsDisabled(content.shown, settings.automatic.canContinue);
    return content;
}

Presentation ChoosePresentation(ShowSetting setting, bool assistantExists) {
    switch (setting) {
        case ShowSetting::ssFullBox:
            return Presentation::fullBox;
        case ShowSetting::ssAssistant:
            // An assistant setting without an assistant falls back to the full box; any setting
            // not named here presents nothing.
            return assistantExists ? Presentation::assistant : Presentation::fullBox;
        case ShowSetting::ssDetailBox:
            return Presentation::simpleBoxWithDetails;
        case ShowSetting::ssSimpleBox:
            return Presentation::simpleBox;
        default:
            return Presentation::nothing;
    }
}

int BoxMode(Presentation presentation) {
    switch (presentation) {
        case Presentation::simpleBoxWithDetails:
            // The full box, the assistant and nothing all give mode 0.
            return 2;
        case Presentation::simpleBox:
            return 3;
        default:
            return 0;
    }
}

std::u16string ConsoleOutput(const std::u16string& messageLine, const std::u16string* report) {
    // For a message line "Err" and a report "R" the output is "Err\r\n\r\nR\r\n"; a null report
    // gives only "Err\r\n".
    std::u16string output = messageLine + u"\r\n";
    if (report) output += u"\r\n" + *report + u"\r\n";
    return output;
}

BoxSettings ReadBoxSettings(CrashException& exc, const AutomaticActions& automatic, std::u16string programName) {
    BoxSettings s;
    // Listed in BoxButton order (send, save, print, show, continue, restart, close), so each value
    // lands at its button's index.
    s.visible = {exc.GetSendBtnVisible(), exc.GetSaveBtnVisible(),     exc.GetPrintBtnVisible(),
                 exc.GetShowBtnVisible(), exc.GetContinueBtnVisible(), exc.GetRestartBtnVisible(),
                 exc.GetCloseBtnVisible()};
    s.captions = {exc.GetSendBtnCaption(), exc.GetSaveBtnCaption(),     exc.GetPrintBtnCaption(),
                  exc.GetShowBtnCaption(), exc.GetContinueBtnCaption(), exc.GetRestartBtnCaption(),
                  exc.GetCloseBtnCaption()};
    s.okCaption = exc.GetOkBtnCaption();
    s.detailsCaption = exc.GetDetailsBtnCaption();
    // Kept unbroken here; only the placeholder texts get the broken copy, and a simple box breaks
    // this one itself.
    s.exceptionMessage = exc.GetExceptMessage();
    const ExceptionPlaceholderTexts placeholders{exc.GetExceptClass(), u"%errorDetails%", u"%bugReport%",
                                                 BreakMessageIntoSentences(s.exceptionMessage)};
    s.titleBar = exc.GetTitleBar();
    s.exceptMsg = exc.TextWithPlaceholders("ExceptMsg", placeholders);
    s.frozenMsg = exc.TextWithPlaceholders("FrozenMsg", placeholders);
    s.autoShowBugReport = exc.GetAutoShowBugReport();
    s.uglyButtons = exc.GetNoOwnerDrawButtons();
    s.focusedButton = exc.GetFocusedButton();
    s.automatic = automatic;
    // The caller's canContinue is replaced by the exception's own, while close, restart and
    // autoContinue stay as passed.
    s.automatic.canContinue = exc.GetCanContinue();
    s.frozen = exc.GetExceptType() == TExceptType::etFrozen;
    s.programName = std::move(programName);
    return s;
}

}  // namespace brevant::crashreport
