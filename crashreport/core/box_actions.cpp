#include "crashreport/core/box_actions.h"

#include "crashreport/core/fire_event.h"

namespace brevant::crashreport {

namespace {

bool FireAction(HandlingContext& context, CrashException& exc, TExceptAction action, void* boxWindow) {
    return FireEvent(context.platform, context.lists, HandlerEvent::action, action, false, exc, boxWindow);
}

}  // namespace

void CarryOutBoxOperation(HandlingContext& context, CrashException& exc, BoxOperation operation, void* boxWindow) {
    HandlingPlatform& platform = context.platform;
    switch (operation) {
        case BoxOperation::ShowReport: FireAction(context, exc, TExceptAction::eaShowBugReport, boxWindow); return;
        case BoxOperation::Help: FireAction(context, exc, TExceptAction::eaHelp, boxWindow); return;
        case BoxOperation::Send: exc.SendBugReport(boxWindow); return;
        case BoxOperation::Save: exc.SaveBugReport(boxWindow); return;
        case BoxOperation::Print: exc.PrintBugReport(boxWindow); return;
        case BoxOperation::Continue:
            FireAction(context, exc, TExceptAction::eaContinueApplication, boxWindow);
            platform.CloseBox(boxWindow);
            return;
        case BoxOperation::Restart:
            if (FireAction(context, exc, TExceptAction::eaRestartApplication, boxWindow)) return;
            platform.CloseBox(boxWindow);
            FinishHandling(context, exc, true);
            platform.RestartProcess();
            return;
        case BoxOperation::Close:
            if (FireAction(context, exc, TExceptAction::eaCloseApplication, boxWindow)) return;
            platform.CloseBox(boxWindow);
            FinishHandling(context, exc, true);
            platform.TerminateWithExitCode();
            return;
    }
}

}  // namespace brevant::crashreport
