#include "crashreport/ui/exception_box_content.h"

#include "crashreport/ui/exception_box_layout.h"

namespace brevant::crashreport {

namespace {

// An automatic action's button takes the focus (from the visibility settings: the simple box
// shows fewer buttons, but closing it still carries out that action).
int FocusedButton(const BoxSettings& settings) {
    const std::optional<BoxButton> automatic = AutomaticButton(settings.automatic, settings.visible);
    return automatic ? *automatic : settings.focusedButton;
}

void ChooseButtons(BoxKind kind, const BoxSettings& settings, BoxContent& content) {
    if (!content.simpleBox) {
        content.shown = settings.visible;
        content.captions = settings.captions;
        // The report is on view already.
        if (content.withDetails) content.shown[bShowBugReport] = false;
        return;
    }
    content.shown[bContinueApplication] = true;
    content.captions[bContinueApplication] = settings.okCaption;
    content.shown[bShowBugReport] = kind == BoxKind::simpleWithDetails;
    content.captions[bShowBugReport] = settings.detailsCaption;
}

}  // namespace

BoxContent PrepareBoxContent(BoxKind kind, const BoxSettings& settings) {
    BoxContent content;
    content.simpleBox = kind != BoxKind::full;
    content.withDetails = !content.simpleBox && settings.autoShowBugReport;
    content.focusedButton = FocusedButton(settings);
    content.brokenExceptionMessage = BreakMessageIntoSentences(settings.exceptionMessage);
    if (!content.simpleBox) {
        content.title = settings.titleBar;
        content.message = settings.frozen ? settings.frozenMsg : settings.exceptMsg;
        content.expandMessage = true;
    } else {
        content.title = settings.programName;
        content.expandMessage = settings.frozen;
        content.message = settings.frozen ? settings.frozenMsg : content.brokenExceptionMessage;
    }
    ChooseButtons(kind, settings, content);
    if (!content.simpleBox) content.countdownButton = AutomaticButton(settings.automatic, content.shown);
    content.continueDisabled = ContinueStandsDisabled(content.shown, settings.automatic.canContinue);
    return content;
}

}  // namespace brevant::crashreport
