/*
 * Decides, apart from any window, which button an automatic action claims, when continue stands
 * disabled, and what pressing a button or closing the box does. AutomaticButton and
 * ContinueStandsDisabled read which buttons are shown; OperationOnClose falls back on
 * OperationOfButton when FocusedBtn names a program button.
 */
#include "crashreport/ui/exception_box_rules.h"

namespace brevant::crashreport {

std::optional<BoxButton> AutomaticButton(const AutomaticActions& actions, const PerBoxButton<bool>& shown) {
    // Close wins over restart, and restart over continue; the action of a hidden button never
    // counts.
    if (actions.close && shown[bCloseApplication]) return bCloseApplication;
    if (actions.restart && shown[bRestartApplication]) return bRestartApplication;
    if (actions.autoContinue && actions.canContinue && shown[bContinueApplication]) return bContinueApplication;
    return std::nullopt;
}

bool ContinueStandsDisabled(const PerBoxButton<bool>& shown, bool canContinue) {
    // A continue button shown alone stays enabled even when the exception cannot continue;
    // pressing it then closes the program.
    return shown[bContinueApplication] && !canContinue && (shown[bRestartApplication] || shown[bCloseApplication]);
}

BoxOperation OperationOfButton(BoxButton button, bool canContinue) {
    switch (button) {
        case bSendBugReport:
            return BoxOperation::Send;
        case bSaveBugReport:
            return BoxOperation::Save;
        case bPrintBugReport:
            return BoxOperation::Print;
        case bShowBugReport:
            return BoxOperation::ShowReport;
        case bContinueApplication:
            return canContinue ? BoxOperation::Continue : BoxOperation::Close;
        case bRestartApplication:
            return BoxOperation::Restart;
        case bCloseApplication:
            return BoxOperation::Close;
    }
    // Reached only for a value outside the enumeration.
    return BoxOperation::Close;
}

std::optional<BoxOperation> OperationOnClose(int focusedButtonSetting, const PerBoxButton<bool>& present,
                                             bool canContinue, bool simpleBox) {
    switch (focusedButtonSetting) {
        case bContinueApplication:
        case bRestartApplication:
        case bCloseApplication:
            // The focused button's operation holds even when that button is not present.
            return OperationOfButton(static_cast<BoxButton>(focusedButtonSetting), canContinue);
        default:
            break;
    }
    // Otherwise the present buttons are checked in this order: continue, close, restart.
    if (present[bContinueApplication] && canContinue) return BoxOperation::Continue;
    if (present[bCloseApplication]) return BoxOperation::Close;
    if (present[bRestartApplication]) return BoxOperation::Restart;
    if (simpleBox) return BoxOperation::Close;
    return std::nullopt;
}

}  // namespace brevant::crashreport
