/*
 * Turns a button or key of the exception box into its effect. Showing the report, help and
 * continuing are only announced to the handlers as actions. The three deliveries go to the
 * exception itself. Restarting and closing end the program unless a handler took the action over.
 */
#include "crashreport/core/box_actions.h"

#include "crashreport/core/fire_event.h"

namespace brevant::crashreport {

namespace {

// Returns true when a handler took the action over; only EndProgram acts on that answer.
bool FireAction(HandlingContext& context, CrashException& exc, TExceptAction action, void* boxWindow) {
    return FireEvent(context.platform, context.lists, HandlerEvent::action, action, false, exc, boxWindow);
}

// Restarting and closing: unless a handler took the action over, the box closes, the handling
// finishes (a mail being sent included) and the process ends as the action says.
void EndProgram(HandlingContext& context, CrashException& exc, TExceptAction action, void* boxWindow) {
    if (FireAction(context, exc, action, boxWindow)) return;
    context.platform.CloseBox(boxWindow);
    FinishHandling(context, exc, true);
    // The only other action that reaches this point is closing, which terminates with the exit
    // code.
    if (action == TExceptAction::eaRestartApplication)
        context.platform.RestartProcess();
    else
        context.platform.TerminateWithExitCode();
}

}  // namespace

void CarryOutBoxOperation(HandlingContext& context, CrashException& exc, BoxOperation operation, void* boxWindow) {
    switch (operation) {
        case BoxOperation::ShowReport:
            FireAction(context, exc, TExceptAction::eaShowBugReport, boxWindow);
            return;
        case BoxOperation::Help:
            FireAction(context, exc, TExceptAction::eaHelp, boxWindow);
            return;
        case BoxOperation::Send:
            exc.SendBugReport(boxWindow);
            return;
        case BoxOperation::Save:
            exc.SaveBugReport(boxWindow);
            return;
        case BoxOperation::Print:
            exc.PrintBugReport(boxWindow);
            return;
        // The handlers hear of continuing, but their answer is ignored: the box closes either way
        // and the process runs on.
        case BoxOperation::Continue:
            FireAction(context, exc, TExceptAction::eaContinueApplication, boxWindow);
            context.platform.CloseBox(boxWindow);
            return;
        case BoxOperation::Restart:
            EndProgram(context, exc, TExceptAction::eaRestartApplication, boxWindow);
            return;
        case BoxOperation::Close:
            EndProgram(context, exc, TExceptAction::eaCloseApplication, boxWindow);
            return;
    }
}

}  // namespace brevant::crashreport
