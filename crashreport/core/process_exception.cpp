/*
 * Runs one exception through its handling. A hidden exception only fires the hidden handlers.
 * Every other exception is recorded in the time history and goes through the quick-filtering, main
 * and post-processing handler passes. It then either goes on at once, or gets the box and/or the
 * automatic decision. FinishHandling settles the report and the automatic save before a restart or
 * close. Whatever is thrown meanwhile, ProcessException still clears the completion hook, resets
 * the freeze watch and resumes paused threads.
 */
#include "crashreport/core/process_exception.h"

#include "crashreport/core/fire_event.h"
#include "crashreport/core/report_delivery.h"

namespace brevant::crashreport {

namespace {

// The phase is set first because the firing reads it from the exception into the handler
// parameters.
bool FireExceptionHandlers(HandlingContext& context, CrashException& exc, TExceptPhase phase, bool handled) {
    exc.SetPhase(phase);
    return FireEvent(context.platform, context.lists, HandlerEvent::exception, TExceptAction::eaSendBugReport,
                     handled, exc);
}

void FireAction(HandlingContext& context, CrashException& exc, TExceptAction action) {
    FireEvent(context.platform, context.lists, HandlerEvent::action, action, false, exc);
}

// Handlers, screenshot, report and box; returns whether a handler handled the exception.
bool RunPhases(HandlingContext& context, CrashException& exc, bool& paused) {
    // If quick filtering handles the exception, nothing is paused, reported or captured.
    bool handled = FireExceptionHandlers(context, exc, TExceptPhase::epQuickFiltering, false);
    // The phase moves to the main phase even when quick filtering already handled the exception.
    exc.SetPhase(TExceptPhase::epMainPhase);
    if (handled) return true;

    // Pausing needs a non-frozen exception, its pause setting and a process-wide role. The paused
    // flag goes back to ProcessException so it resumes the threads even after a throw.
    if (exc.GetExceptType() != TExceptType::etFrozen && exc.PausesThreads() && context.platform.HasProcessWideRole()) {
        context.platform.PauseOtherThreads();
        paused = true;
    }
    // The report starts first, so that it is made while the picture is taken; the picture is
    // still taken before any window of the crash reporter opens.
    if (exc.GetCreateBugReport()) context.platform.StartBugReport(exc);
    if (exc.GetCreateScreenShot()) context.platform.CaptureScreenShot(exc);
    handled = FireExceptionHandlers(context, exc, TExceptPhase::epMainPhase, handled);

    exc.SetPhase(TExceptPhase::epPostProcessing);
    // Post-processing handlers run only when the main phase left the exception unhandled.
    if (!handled) handled = FireExceptionHandlers(context, exc, exc.GetPhase(), handled);
    // A report completed later in post-processing gets the complete-report handlers then.
    if (!handled) {
        // The hook holds references to context and exc; ProcessException clears it once the
        // handling ends.
        exc.SetCompletionHook([&context, &exc] {
            FireExceptionHandlers(context, exc, TExceptPhase::epCompleteReport, false);
        });
    }
    return handled;
}

void Decide(HandlingContext& context, CrashException& exc) {
    // Close and restart fire their action, finish the handling while waiting for a mail, then end
    // the process. Continue only fires its action and leaves FinishHandling to the caller.
    switch (AutomaticDecision(exc, context.history, context.platform.Now())) {
        case HandlingDecision::close:
            FireAction(context, exc, TExceptAction::eaCloseApplication);
            FinishHandling(context, exc, true);
            context.platform.TerminateWithExitCode();
            return;
        case HandlingDecision::restart:
            FireAction(context, exc, TExceptAction::eaRestartApplication);
            FinishHandling(context, exc, true);
            context.platform.RestartProcess();
            return;
        case HandlingDecision::continueProgram:
            FireAction(context, exc, TExceptAction::eaContinueApplication);
            return;
    }
}

}  // namespace

RefPtr<CrashException> NewException(const HandlingContext& context, SettingsHost& host, ModuleHandle module,
                                    CrashExceptionFacts facts) {
    return CrashException::Create(host, module, std::move(facts), context.ports);
}

void FinishHandling(HandlingContext& context, CrashException& exc, bool waitForSend) {
    // First the complete report is secured for those who need it, then the automatic save through
    // the delivery port when there is one, and last the platform's own finish.
    if (NeedsCompleteReportBeforeEnd(exc, context.lists)) exc.GetBugReport();
    if (context.ports.delivery) AutoSaveOnce(*context.ports.delivery, exc);
    context.platform.FinishHandling(exc, waitForSend);
}

// The auto-close rule wins over everything. Without it, an exception that cannot continue closes
// unless the restart rule holds; e.g. canContinue false with the restart rule holding gives
// restart, and canContinue true with no rule gives continueProgram.
HandlingDecision AutomaticDecision(CrashException& exc, const ExceptTimeHistory& history, std::int64_t now) {
    if (BurstRuleHolds(exc.GetAutoClose(), history, now)) return HandlingDecision::close;
    const bool restartRule = BurstRuleHolds(exc.GetAutoRestart(), history, now);
    if (!exc.GetCanContinue() && !restartRule) return HandlingDecision::close;
    if (restartRule) return HandlingDecision::restart;
    return HandlingDecision::continueProgram;
}

void ProcessException(HandlingContext& context, CrashException& exc) {
    HandlingPlatform& platform = context.platform;
    // The temporary folder is deleted at the start of every handling, hidden ones included.
    platform.DeleteTemporaryFolder();
    exc.SetPhase(TExceptPhase::epQuickFiltering);
    // Hidden exceptions fire with handled already true and are neither recorded in the history nor
    // taken through the phases.
    if (exc.GetExceptType() == TExceptType::etHidden) {
        FireEvent(platform, context.lists, HandlerEvent::hidden, TExceptAction::eaSendBugReport, true, exc);
        return;
    }
    // The time is recorded before any decision, so the burst rules count this exception.
    context.history.Record(platform.Now());

    bool paused = false;
    try {
        const bool handled = RunPhases(context, exc, paused);
        // A handled exception that can continue gets no action at all. A handled one that cannot
        // continue goes straight to the automatic decision, without box or FinishHandling.
        if (!(handled && exc.GetCanContinue())) {
            if (!handled) {
                // The callback is registered as critical, so the complete report is produced
                // before the process ends.
                if (exc.GetAutoSave() || exc.GetAutoSend() || exc.GetAutoClipboard())
                    exc.RegisterBugReportCallback(AutoActionsCallback, true);
                const bool console = platform.IsConsoleProgram();
                bool presented = false;
                // A console program with ssNothing skips Show entirely.
                if (!(console && exc.GetShowSetting() == ShowSetting::ssNothing)) presented = platform.Show(exc);
                // The box carried out the user's choice when it could offer one.
                const bool userChose = presented && exc.GetCanContinue() &&
                                       exc.GetShowSetting() != ShowSetting::ssNothing && !console;
                if (!userChose) Decide(context, exc);
                // This is reached only after a continue decision or the user's choice, since close
                // and restart end the process inside Decide.
                FinishHandling(context, exc, false);
            } else {
                Decide(context, exc);
            }
        }
    } catch (...) {
        // Nothing raised while handling reaches the program; the faulting thread goes on.
    }
    // Cleared so a report completed later fires no handlers through this handling's context.
    exc.SetCompletionHook(nullptr);
    platform.ResetFreezeWatch();
    // Threads are resumed only when RunPhases paused them.
    if (paused) platform.ResumeOtherThreads();
}

}  // namespace brevant::crashreport
