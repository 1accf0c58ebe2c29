/*
 * Fires one event's handlers for an exception: first on the handling thread, then, if the call is
 * still unhandled and a synchronised handler is registered, through the platform on the main
 * thread. If that main-thread call fails, the lists are fired once more with syncFailed set.
 * Before a restart or close action, the complete report is forced when a critical callback or
 * complete-report handler needs it. For send, save and print actions with a parent window,
 * FireEvent then runs the action's assistant and fires the matching second action.
 */
#include "crashreport/core/fire_event.h"

#include <optional>

namespace brevant::crashreport {

// A critical callback needs the complete report even when the exception calls no handlers;
// complete-report handlers count only when GetCallHandlers is set.
bool NeedsCompleteReportBeforeEnd(CrashException& exc, const HandlerLists& lists) {
    return exc.CriticalBugReportCallbackExists() ||
           (exc.GetCallHandlers() && lists.HasExceptionHandlerFor(TExceptPhase::epCompleteReport));
}

namespace {

bool FireHandlersOfEvent(HandlingPlatform& platform, const HandlerLists& lists, HandlerEvent event,
                         TExceptAction action, bool handled, CrashException& exc) {
    // Whoever receives the complete report gets it before the process ends.
    const bool ending = event == HandlerEvent::action && (action == TExceptAction::eaRestartApplication ||
                                                          action == TExceptAction::eaCloseApplication);
    // The returned report is discarded; the call is made so the report is complete before the
    // ending action's handlers run.
    if (ending && NeedsCompleteReportBeforeEnd(exc, lists)) exc.GetBugReport();
    // With handlers off for this exception or none registered for the event, the incoming handled
    // value comes back unchanged and the synchronised pass is skipped too.
    if (!exc.GetCallHandlers() || lists.Empty(event)) return handled;
    TFireHandlersParams params;
    params.eventType = event;
    params.action = action;
    params.exc = &exc;
    params.phase = exc.GetPhase();
    params.handled = handled;
    bool called = lists.FireHandlers(params);
    // The synchronised pass runs when the first pass reached no handler or left the event
    // unhandled, and a handler of this event and phase asked for synchronisation.
    if ((!params.handled || !called) && lists.HasSyncHandler(event, params.phase)) {
        params.callSync = true;
        // Frozen exceptions never make the main-thread call and go straight to the fallback; the
        // exception's pause setting is passed as the resume flag.
        bool synchronised = exc.GetExceptType() != TExceptType::etFrozen &&
                            platform.CallOnMainThread(params, exc.PausesThreads());
        if (!synchronised) {
            params.syncFailed = true;
            // The fallback fires the lists again on the handling thread with both callSync and
            // syncFailed set; whether any handler was reached is ignored.
            lists.FireHandlers(params);
        }
    }
    return params.handled;
}

struct AssistantStep {
    std::u16string name;
    TExceptAction secondAction;
};

// Maps a first-step action to its assistant name and second action, e.g. eaSaveBugReport gives the
// save assistant and eaSaveBugReport2. Any other action yields nullopt, so FireEvent stops after
// the first firing.
std::optional<AssistantStep> AssistantStepOf(CrashException& exc, TExceptAction action) {
    switch (action) {
        case TExceptAction::eaSendBugReport: return AssistantStep{exc.GetSendAssistant(), TExceptAction::eaSendBugReport2};
        case TExceptAction::eaSaveBugReport: return AssistantStep{exc.GetSaveAssistant(), TExceptAction::eaSaveBugReport2};
        case TExceptAction::eaPrintBugReport:
            return AssistantStep{exc.GetPrintAssistant(), TExceptAction::eaPrintBugReport2};
        default: return std::nullopt;
    }
}

}  // namespace

bool FireEvent(HandlingPlatform& platform, const HandlerLists& lists, HandlerEvent event, TExceptAction action,
               bool handled, CrashException& exc, void* parentWindow) {
    handled = FireHandlersOfEvent(platform, lists, event, action, handled, exc);
    // The assistant step applies only to action events that have a parent window and are still
    // unhandled.
    if (event != HandlerEvent::action || parentWindow == nullptr || handled) return handled;
    const std::optional<AssistantStep> step = AssistantStepOf(exc, action);
    if (!step) return handled;
    if (!step->name.empty()) {
        // An empty name, or a name that finds no assistant, goes straight to the second action.
        if (AssistantRef assistant = exc.GetAssistant(step->name)) {
            const AssistantOutcome outcome = platform.RunAssistant(*assistant, exc, parentWindow);
            // A cancelled assistant counts as handled, and its second action is not fired.
            if (outcome == AssistantOutcome::cancelled) return true;
        }
    }
    // The second action starts unhandled whatever the first firing returned.
    return FireHandlersOfEvent(platform, lists, event, step->secondAction, false, exc);
}

}  // namespace brevant::crashreport
