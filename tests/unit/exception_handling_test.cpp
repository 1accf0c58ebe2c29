// The handling of one exception over a scripted platform: the handler rules, the synchronised
// call and its fall-back, the phases in order, the filters' effect and the automatic decision.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crashreport/core/fire_event.h"
#include "crashreport/core/process_exception.h"
#include "crashreport/core/report_delivery.h"
#include "scripted_settings.h"

namespace brevant::crashreport {
namespace {

// Scripted platform for ProcessException and FireEvent. Each hook that matters appends a fixed
// string to calls, so a test can compare the exact order of platform work. The public fields below
// script the answers and can be changed between exceptions.
class ScriptedPlatform : public HandlingPlatform {
public:
    std::int64_t Now() override { return now; }
    void DeleteTemporaryFolder() override { calls.push_back("delete temporary folder"); }
    bool HasProcessWideRole() override { return true; }
    void PauseOtherThreads() override { calls.push_back("pause others"); }
    void ResumeOtherThreads() override { calls.push_back("resume"); }
    void ResetFreezeWatch() override {}
    void CaptureScreenShot(CrashException&) override { calls.push_back("screenshot"); }
    void StartBugReport(CrashException& exc) override {
        calls.push_back("report");
        // With completeOnStart the report is complete as soon as it starts, before
        // post-processing; the last test relies on this.
        if (completeOnStart) exc.ReportCompleted();
    }
    // Runs the handlers directly on the calling thread and returns true. With mainThreadAnswers
    // false it records the attempt, runs nothing and returns false, which is what makes FireEvent
    // fall back to the stTrySyncCallAlways handlers. The second argument is ignored.
    bool CallOnMainThread(TFireHandlersParams& params, bool) override {
        calls.push_back("main thread call");
        if (!mainThreadAnswers) return false;
        // Needs lists to be set; SetUp points it at the fixture's HandlerLists.
        lists->FireHandlers(params);
        return true;
    }
    // The answer tells whether the box offered a choice; when it is true the tests expect
    // ProcessException to fire no action of its own.
    bool Show(CrashException&) override {
        calls.push_back("show");
        return boxOffersChoice;
    }
    void CloseBox(void* window) override { calls.push_back(window ? "close box" : "close the first box"); }
    // Narrows each UTF-16 unit of the assistant's name to char, which is enough for the ASCII
    // names compared in the tests.
    AssistantOutcome RunAssistant(const BuiltAssistant& assistant, CrashException&, void*) override {
        calls.push_back("assistant " + std::string(assistant.name.begin(), assistant.name.end()));
        return assistantOutcome;
    }
    // With completeOnFinish every finish call completes the report. A non-continuable exception
    // therefore completes it twice, yet the last test expects the complete-report handlers to run
    // only once.
    void FinishHandling(CrashException& exc, bool wait) override {
        calls.push_back(wait ? "finish, waiting" : "finish");
        if (completeOnFinish) exc.ReportCompleted();
    }
    void TerminateWithExitCode() override { calls.push_back("exit 1"); }
    void RestartProcess() override { calls.push_back("restart, exit 2"); }
    bool IsConsoleProgram() override { return false; }

    // Clock returned by Now and stored in the history for each counted exception; the burst test
    // advances it by 2 per exception.
    std::int64_t now = 13'000'000'000;
    bool mainThreadAnswers = true;
    bool boxOffersChoice = false;
    AssistantOutcome assistantOutcome = AssistantOutcome::confirmed;
    // When the report becomes complete: while it is started, or while the handling finishes.
    bool completeOnStart = false, completeOnFinish = false;
    const HandlerLists* lists = nullptr;
    std::vector<std::string> calls;
};

// Handlers that log what they saw; each may set handled.
struct Log {
    // Each entry is the name followed by the phase and the action as integers, e.g. "method-a
    // 1/0".
    std::vector<std::string> lines;
};

// The handler captures log by reference, so the Log must still exist whenever it fires. The
// expectations show epQuickFiltering, epMainPhase, epPostProcessing and epCompleteReport logging
// as 1 to 4.
HandlerLists::Call Logging(Log& log, std::string name, bool sets = false) {
    return [&log, name, sets](TExceptAction action, ICrashException* exc, bool& handled) {
        // A null exception logs phase 0, the value-initialised TExceptPhase.
        log.lines.push_back(name + " " + std::to_string(static_cast<int>(exc ? exc->GetPhase() : TExceptPhase{})) +
                            "/" + std::to_string(static_cast<int>(action)));
        if (sets) handled = true;
    };
}

// A static array gives each n the same address on every call, so a later Unregister(Procedure(5))
// matches the earlier registration. Method fills both pointers and Procedure leaves the second
// null. n must stay below 16.
HandlerLists::Identity Method(int n) {
    static int objects[16];
    return {&objects[n], &objects[n]};
}
HandlerLists::Identity Procedure(int n) {
    static int codes[16];
    return {&codes[n], nullptr};
}

class ExceptionHandlingTest : public ::testing::Test {
protected:
    // Every exception created in a test reads the program's settings from this stream unless the
    // test replaces it.
    void SetUp() override {
        host.streams[ScriptedHost::kProgram] = ShippedSettingsStream();
        platform.lists = &lists;
    }
    // Clears the process-wide main settings so the next test loads its own.
    void TearDown() override { CrashSettings::SetMainSettings(nullptr); }

    // The exception's object is of the first class in chain and derives from every name in chain,
    // which is what the class filters ask. For {"EAccessViolation", "EExternal", "Exception"},
    // isOrDerives is true for those three names only. An empty chain gives an empty class name.
    RefPtr<CrashException> Exception(std::vector<std::u16string> chain, bool canContinue = true,
                                     TExceptType type = TExceptType::etNormal) {
        CrashExceptionFacts facts;
        facts.type = type;
        facts.canContinue = canContinue;
        facts.object.className = chain.empty() ? u"" : chain.front();
        facts.object.message = u"it failed!";
        facts.object.isOrDerives = [chain](std::u16string_view name) {
            for (const auto& c : chain)
                if (c == name) return true;
            return false;
        };
        return NewException(Context(), host, ScriptedHost::kProgram, facts);
    }
    // Each call builds a fresh context with default ports over the fixture's platform, lists and
    // history, so history keeps entries from every Process call.
    HandlingContext Context() { return {platform, {}, lists, history}; }
    void Process(CrashException& exc) {
        HandlingContext context = Context();
        ProcessException(context, exc);
    }

    ScriptedHost host;
    ScriptedPlatform platform;
    HandlerLists lists;
    ExceptTimeHistory history;
    Log log;
};

// Handlers are registered for quick filtering and post-processing only. In quick filtering
// method-a sets handled, so method-b and the procedure never run. In post-processing both methods
// run even though handled is set, and the procedure is skipped.
TEST_F(ExceptionHandlingTest, ExceptionHandlersRunInTheirPhaseMethodsFirstAndStopOnlyBeforePostProcessing) {
    for (TExceptPhase phase : {TExceptPhase::epQuickFiltering, TExceptPhase::epPostProcessing}) {
        lists.Register(HandlerEvent::exception, Method(0), Logging(log, "method-a", true), TSyncType::stDontSync, phase);
        lists.Register(HandlerEvent::exception, Method(1), Logging(log, "method-b"), TSyncType::stDontSync, phase);
        lists.Register(HandlerEvent::exception, Procedure(0), Logging(log, "procedure"), TSyncType::stDontSync, phase);
    }
    auto exc = Exception({u"EInOutError", u"Exception"});
    // Phases are fired by hand here, with the default action 0, instead of through
    // ProcessException.
    for (TExceptPhase phase : {TExceptPhase::epQuickFiltering, TExceptPhase::epMainPhase, TExceptPhase::epPostProcessing}) {
        TFireHandlersParams params;
        params.exc = exc.get();
        params.phase = phase;
        // The handlers log exc->GetPhase() rather than params.phase, so the exception's own phase
        // must be set too.
        exc->SetPhase(phase);
        EXPECT_EQ(lists.FireHandlers(params), phase != TExceptPhase::epMainPhase);
    }
    EXPECT_EQ(log.lines, (std::vector<std::string>{"method-a 1/0", "method-a 3/0", "method-b 3/0"}))
        << "a handled exception skips the procedures; post-processing methods all run";
}

// Registration order is: plain, on-success, always, a thrower, a handler that sets handled, and
// never. The expectations show unsynchronised handlers running first, in order, and the
// synchronised ones afterwards through CallOnMainThread.
TEST_F(ExceptionHandlingTest, ActionAndHiddenHandlersAndTheSynchronisationSelection) {
    lists.Register(HandlerEvent::action, Procedure(1), Logging(log, "plain"), TSyncType::stDontSync, {});
    lists.Register(HandlerEvent::action, Procedure(2), Logging(log, "on-success"), TSyncType::stTrySyncCallOnSuccess, {});
    lists.Register(HandlerEvent::action, Procedure(3), Logging(log, "always"), TSyncType::stTrySyncCallAlways, {});
    // Throws an int; FireEvent swallows it and goes on with the next handler.
    lists.Register(HandlerEvent::action, Procedure(4), [](TExceptAction, ICrashException*, bool&) { throw 1; },
                   TSyncType::stDontSync, {});
    lists.Register(HandlerEvent::action, Procedure(5), Logging(log, "after-throw", true), TSyncType::stDontSync, {});
    lists.Register(HandlerEvent::action, Procedure(6), Logging(log, "never"), TSyncType::stDontSync, {});
    auto exc = Exception({u"Exception"});

    // after-throw sets handled, so never and both synchronised handlers are skipped, and FireEvent
    // returns true.
    EXPECT_TRUE(FireEvent(platform, lists, HandlerEvent::action, TExceptAction::eaContinueApplication, false, *exc));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"plain 0/11", "after-throw 0/11"}))
        << "a throwing handler is swallowed; handled stops the list; handled skips the main thread";

    log.lines.clear();
    // Once the handling handler is gone every procedure runs. never comes before on-success and
    // always, which follow through the main thread call.
    lists.Unregister(HandlerEvent::action, Procedure(5));
    FireEvent(platform, lists, HandlerEvent::action, TExceptAction::eaSendBugReport, false, *exc);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"plain 0/0", "never 0/0", "on-success 0/0", "always 0/0"}));

    log.lines.clear();
    // A failed main thread call runs nothing there; afterwards only the stTrySyncCallAlways
    // handler is called.
    platform.mainThreadAnswers = false;
    FireEvent(platform, lists, HandlerEvent::action, TExceptAction::eaSendBugReport, false, *exc);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"plain 0/0", "never 0/0", "always 0/0"}))
        << "without the main thread only stTrySyncCallAlways handlers run";

    // Unlike the other lists, every hidden handler runs even after one sets handled.
    lists.Register(HandlerEvent::hidden, Method(2), Logging(log, "hidden-a", true), TSyncType::stDontSync, {});
    lists.Register(HandlerEvent::hidden, Procedure(7), Logging(log, "hidden-b", true), TSyncType::stDontSync, {});
    log.lines.clear();
    EXPECT_TRUE(FireEvent(platform, lists, HandlerEvent::hidden, TExceptAction::eaSendBugReport, true, *exc));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"hidden-a 0/0", "hidden-b 0/0"}));
}

// Passing a parent window lets send, save and print run their assistant. A confirmed send fires
// the action handlers again with second action 3. A cancelled print fires no second action. With
// the save assistant's name cleared, save skips the assistant but still fires action 4.
TEST_F(ExceptionHandlingTest, SendSaveAndPrintWithAParentRunTheirAssistantThenTheirSecondAction) {
    lists.Register(HandlerEvent::action, Procedure(1), Logging(log, "action"), TSyncType::stDontSync, {});
    auto exc = Exception({u"Exception"});
    int parent = 0;

    // Returns false because no handler set handled, even though the assistant was confirmed.
    EXPECT_FALSE(FireEvent(platform, lists, HandlerEvent::action, TExceptAction::eaSendBugReport, false, *exc, &parent));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"action 0/0", "action 0/3"}));
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"assistant SendAssistant"}));

    log.lines.clear();
    platform.calls.clear();
    platform.assistantOutcome = AssistantOutcome::cancelled;
    EXPECT_TRUE(FireEvent(platform, lists, HandlerEvent::action, TExceptAction::eaPrintBugReport, false, *exc, &parent))
        << "a cancelled assistant counts as handled";
    EXPECT_EQ(log.lines, (std::vector<std::string>{"action 0/2"}));
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"assistant PrintAssistant"}));

    log.lines.clear();
    platform.calls.clear();
    exc->SetSaveAssistant(u"");
    FireEvent(platform, lists, HandlerEvent::action, TExceptAction::eaSaveBugReport, false, *exc, &parent);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"action 0/1", "action 0/4"})) << "no assistant set: no assistant";
    EXPECT_TRUE(platform.calls.empty());

    log.lines.clear();
    FireEvent(platform, lists, HandlerEvent::action, TExceptAction::eaSendBugReport, false, *exc);
    FireEvent(platform, lists, HandlerEvent::action, TExceptAction::eaContinueApplication, false, *exc, &parent);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"action 0/0", "action 0/11"}))
        << "without a parent window, and for other actions, nothing more happens";
    EXPECT_TRUE(platform.calls.empty());

    log.lines.clear();
    lists.Register(HandlerEvent::action, Method(3), Logging(log, "handles", true), TSyncType::stDontSync, {});
    EXPECT_TRUE(FireEvent(platform, lists, HandlerEvent::action, TExceptAction::eaSendBugReport, false, *exc, &parent));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"handles 0/0"})) << "a handled action runs no assistant";
    EXPECT_TRUE(platform.calls.empty());
}

// Even a stTrySyncCallAlways handler is called directly for a frozen exception: the empty call
// list shows CallOnMainThread was never reached.
TEST_F(ExceptionHandlingTest, FrozenReportsNeverCallTheMainThread) {
    lists.Register(HandlerEvent::action, Procedure(0), Logging(log, "always"), TSyncType::stTrySyncCallAlways, {});
    auto frozen = Exception({}, true, TExceptType::etFrozen);
    FireEvent(platform, lists, HandlerEvent::action, TExceptAction::eaSendBugReport, false, *frozen);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"always 0/0"}));
    EXPECT_TRUE(platform.calls.empty());
}

// There is one procedure handler per phase, keyed by the phase's integer so that none collide. A
// non-continuable exception passes all three phases, and then the action handlers get action 13.
// The platform sees the report and screenshot, the box, a waiting finish, exit with code 1 and a
// second finish.
TEST_F(ExceptionHandlingTest, AnExceptionThatCannotContinueGoesThroughEveryPhaseAndCloses) {
    for (TExceptPhase phase : {TExceptPhase::epQuickFiltering, TExceptPhase::epMainPhase, TExceptPhase::epPostProcessing})
        lists.Register(HandlerEvent::exception, Procedure(static_cast<int>(phase)), Logging(log, "phase"),
                       TSyncType::stDontSync, phase);
    lists.Register(HandlerEvent::action, Procedure(8), Logging(log, "action"), TSyncType::stDontSync, {});
    auto exc = Exception({u"EAccessViolation", u"EExternal", u"Exception"}, false);
    Process(*exc);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"phase 1/0", "phase 2/0", "phase 3/0", "action 3/13"}));
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"delete temporary folder", "report", "screenshot", "show",
                                                        "finish, waiting", "exit 1", "finish"}));
    // The exception is counted: the first history entry is the clock at handling time.
    EXPECT_EQ(history.Times()[0], platform.now);
    // After handling, the message's trailing "!" has become ".".
    EXPECT_EQ(exc->GetExceptMessage(), u"it failed.");
}

// A continuable exception fires action 11, eaContinueApplication, and ends with a plain finish and
// no exit.
TEST_F(ExceptionHandlingTest, AContinuableExceptionContinuesAndAHandledOneStopsEarly) {
    lists.Register(HandlerEvent::action, Procedure(8), Logging(log, "action"), TSyncType::stDontSync, {});
    auto worker = Exception({u"Exception"}, true);
    Process(*worker);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"action 3/11"})) << "eaContinueApplication";
    EXPECT_EQ(platform.calls.back(), "finish");

    platform.boxOffersChoice = true;
    log.lines.clear();
    Process(*Exception({u"Exception"}, true));
    EXPECT_TRUE(log.lines.empty()) << "the box carried out the choice";

    // A quick filter that handles the exception stops the handling once the temporary folder is
    // deleted: there is no report, box or finish, and the phase stays at epMainPhase.
    lists.Register(HandlerEvent::exception, Procedure(1), Logging(log, "quick", true), TSyncType::stDontSync,
                   TExceptPhase::epQuickFiltering);
    platform.calls.clear();
    log.lines.clear();
    auto handled = Exception({u"Exception"}, true);
    Process(*handled);
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"delete temporary folder"}));
    EXPECT_EQ(handled->GetPhase(), TExceptPhase::epMainPhase);

    platform.calls.clear();
    Process(*Exception({u"Exception"}, false));
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"delete temporary folder", "finish, waiting", "exit 1"}))
        << "handled but unable to continue still closes";
}

// With the shipped settings an EDBEditError skips the quick-filtering handlers, the report and the
// screenshot; only the box and a finish follow.
TEST_F(ExceptionHandlingTest, TheEDBEditErrorFilterAndPausingFollowTheSettings) {
    lists.Register(HandlerEvent::exception, Procedure(1), Logging(log, "quick"), TSyncType::stDontSync,
                   TExceptPhase::epQuickFiltering);
    Process(*Exception({u"EDBEditError", u"Exception"}, true));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"delete temporary folder", "show", "finish"}));

    // The new stream takes effect because the previous exception, a temporary, is already
    // released. PauseThreads brackets the handling with pause and resume, with resume after
    // finish. ScrShotDepth 0 leaves out the screenshot.
    host.streams[ScriptedHost::kProgram] = StreamBuilder().Bool("PauseThreads", true).Int("ScrShotDepth", 0).End();
    platform.calls.clear();
    Process(*Exception({u"Exception"}, true));
    EXPECT_EQ(platform.calls,
              (std::vector<std::string>{"delete temporary folder", "pause others", "report", "show", "finish", "resume"}));
}

// With AutoClose 30 and exceptions 2 apart, the tenth comes 18 after the first and is the first to
// close the program.
TEST_F(ExceptionHandlingTest, BurstRulesCloseOrRestartTheTenthExceptionWithinTheirSeconds) {
    host.streams[ScriptedHost::kProgram] = StreamBuilder().Int("AutoClose", 30).End();
    for (int i = 0; i < 10; ++i) {
        platform.calls.clear();
        Process(*Exception({u"Exception"}, true));
        bool closed = std::find(platform.calls.begin(), platform.calls.end(), "exit 1") != platform.calls.end();
        EXPECT_EQ(closed, i == 9) << "exception " << i + 1;
        platform.now += 2;
    }
    host.streams[ScriptedHost::kProgram] = StreamBuilder().Int("AutoRestart", 1).End();
    auto exc = Exception({u"Exception"}, false);
    // AutomaticDecision is asked directly, using the history filled by the loop and the current
    // clock; a non-continuable exception gets restart.
    EXPECT_EQ(AutomaticDecision(*exc, history, platform.now), HandlingDecision::restart);
    exc = nullptr;  // the module's block is loaded anew once nothing holds it
    host.streams[ScriptedHost::kProgram] = StreamBuilder().Int("AutoRestart", 1).Int("AutoClose", 1).End();
    // With both AutoRestart and AutoClose set, a continuable exception gets close.
    EXPECT_EQ(AutomaticDecision(*Exception({}, true), history, platform.now), HandlingDecision::close);
}

// The hidden handler runs in quick filtering with action 0, while the quick-filtering exception
// handler is skipped.
TEST_F(ExceptionHandlingTest, HiddenExceptionsReachOnlyHiddenHandlersAndAreNotCounted) {
    lists.Register(HandlerEvent::hidden, Procedure(1), Logging(log, "hidden"), TSyncType::stDontSync, {});
    lists.Register(HandlerEvent::exception, Procedure(2), Logging(log, "exception"), TSyncType::stDontSync,
                   TExceptPhase::epQuickFiltering);
    Process(*Exception({u"Exception"}, true, TExceptType::etHidden));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"hidden 1/0"}));
    EXPECT_EQ(history.Times()[0], 0);
}

// A change on one exception stays on it. Created non-continuable, exc ignores
// SetCanContinue(true), and its SetAutoSave(false) leaves the other exception's auto-save on. An
// exception created continuable can be switched off and back on.
TEST_F(ExceptionHandlingTest, TheExceptionsOwnSettingsAndTexts) {
    auto exc = Exception({u"EInOutError"}, false);
    exc->SetCanContinue(true);
    EXPECT_FALSE(exc->GetCanContinue());
    exc->SetAutoSave(false);
    EXPECT_FALSE(exc->GetAutoSave());
    auto other = Exception({u"EInOutError"}, true);
    EXPECT_TRUE(other->GetAutoSave()) << "the module's settings stay as they are";
    other->SetCanContinue(false);
    other->SetCanContinue(true);
    EXPECT_TRUE(other->GetCanContinue());
    EXPECT_EQ(exc->GetExceptClass(), u"EInOutError");
    // With no class name, a frozen exception reports EFrozen and a normal one reports Unknown.
    EXPECT_EQ(Exception({}, true, TExceptType::etFrozen)->GetExceptClass(), u"EFrozen");
    EXPECT_EQ(Exception({}, true)->GetExceptClass(), u"Unknown");
}

// A delivery port that only saves; every action goes on unhandled.
class SavingDelivery final : public DeliveryPlatform {
public:
    RefPtr<INVBitmap> CaptureScreen(bool) override { return nullptr; }
    int SendReport(CrashException&, const std::u16string&, RefPtr<INVBitmap>, void*, bool, bool) override { return 0; }
    // Records each report narrowed to char and reports success; the other ports do nothing.
    bool SaveReportAutomatically(CrashException&, const std::u16string& report) override {
        saved.emplace_back(report.begin(), report.end());
        return true;
    }
    bool SaveReportInteractively(CrashException&, const std::u16string&, void*) override { return false; }
    bool PrintReport(CrashException&, const std::u16string&, void*) override { return false; }
    void CopyToClipboard(const std::u16string&) override {}
    void RestoreArrowCursor() override {}
    bool FireAction(TExceptAction, CrashException&, void*) override { return false; }
    std::vector<std::string> saved;
};

// FinishHandling runs twice, first waiting and then not. The automatic save still happens exactly
// once with auto-save on and never with it off, while the platform gets both finish calls.
TEST_F(ExceptionHandlingTest, FinishingSavesTheReportOnceThroughTheExceptionsPortsAndLeavesOnlyTheWaitToThePlatform) {
    for (bool autoSave : {true, false}) {
        SavingDelivery delivery;
        // The exception keeps this context's delivery port, as the last check shows.
        HandlingContext context{platform, {.delivery = &delivery}, lists, history};
        platform.calls.clear();
        auto exc = NewException(context, host, ScriptedHost::kProgram, {});
        exc->SetAutoSave(autoSave);
        exc->SetBugReport(u"the report");
        FinishHandling(context, *exc, true);
        FinishHandling(context, *exc, false);
        EXPECT_EQ(delivery.saved, autoSave ? std::vector<std::string>{"the report"} : std::vector<std::string>{});
        EXPECT_EQ(platform.calls, (std::vector<std::string>{"finish, waiting", "finish"}));
        EXPECT_EQ(exc->Delivery(), &delivery) << "a new exception carries the context's ports";
    }
}

// Does nothing; only its registration as critical matters.
void CriticalCallback(bool, const std::u16string&, ICrashException*) {}

TEST_F(ExceptionHandlingTest, TheCompleteReportIsOwedBeforeTheEndToCriticalCallbacksAndCalledCompleteReportHandlers) {
    // Each case gives whether a critical callback and a complete-report handler exist, the
    // call-handlers flag, and the expected answer. The report is owed whenever a critical callback
    // exists; with only a complete-report handler, it is owed just when handlers are called.
    struct Case {
        bool criticalCallback, completeReportHandler, callHandlers, owed;
    } cases[] = {
        {false, false, true, false}, {true, false, true, true},  {true, false, false, true},
        {false, true, true, true},   {false, true, false, false}, {true, true, false, true},
    };
    for (const Case& c : cases) {
        // Fresh lists per case, so handlers registered in earlier cases do not count.
        HandlerLists handlers;
        if (c.completeReportHandler)
            handlers.Register(HandlerEvent::exception, Procedure(3), Logging(log, "complete"), TSyncType::stDontSync,
                              TExceptPhase::epCompleteReport);
        auto exc = Exception({u"Exception"});
        exc->SetCallHandlers(c.callHandlers);
        if (c.criticalCallback) exc->RegisterBugReportCallback(CriticalCallback, true);
        EXPECT_EQ(NeedsCompleteReportBeforeEnd(*exc, handlers), c.owed)
            << c.criticalCallback << c.completeReportHandler << c.callHandlers;
    }
}

}  // namespace
}  // namespace brevant::crashreport

namespace brevant::crashreport {
namespace {

// Global because the callbacks are plain functions with no context; SetUp clears it.
std::vector<std::string> callbackCalls;
void FirstCallback(bool complete, const std::u16string& report, ICrashException*) {
    callbackCalls.push_back(std::string("first ") + (complete ? "complete " : "partial ") +
                            std::string(report.begin(), report.end()));
}
void SecondCallback(bool, const std::u16string& report, ICrashException*) {
    callbackCalls.push_back("second " + std::string(report.begin(), report.end()));
}

class BugReportCallbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        callbackCalls.clear();
        host.streams[ScriptedHost::kProgram] = ShippedSettingsStream();
        // Created directly, without a HandlingContext, since only the callback bookkeeping is
        // tested.
        exc = CrashException::Create(host, ScriptedHost::kProgram, {}, {});
    }
    void TearDown() override { CrashSettings::SetMainSettings(nullptr); }
    ScriptedHost host;
    RefPtr<CrashException> exc;
};

// Registering calls the callback at once with the current report. Registering the same function
// again only updates its critical flag. Each later SetBugReport calls every callback in
// registration order.
TEST_F(BugReportCallbackTest, RegisteringCallsAtOnceAndAgainOnlyChangesTheCriticalFlag) {
    exc->SetBugReport(u"header");
    exc->RegisterBugReportCallback(FirstCallback, false);
    EXPECT_EQ(callbackCalls, (std::vector<std::string>{"first partial header"}));
    EXPECT_FALSE(exc->CriticalBugReportCallbackExists());
    exc->RegisterBugReportCallback(FirstCallback, true);
    EXPECT_EQ(callbackCalls.size(), 1u) << "a known callback is not called again";
    EXPECT_TRUE(exc->CriticalBugReportCallbackExists());
    exc->RegisterBugReportCallback(SecondCallback, false);
    exc->SetBugReport(u"header and stack");
    EXPECT_EQ(callbackCalls, (std::vector<std::string>{"first partial header", "second header",
                                                       "first partial header and stack", "second header and stack"}));
    exc->UnregisterBugReportCallback(FirstCallback);
    EXPECT_FALSE(exc->CriticalBugReportCallbackExists());
}

TEST_F(BugReportCallbackTest, ChangesWhileUpdatingReachTheCallbacksOnceAtTheLastEnd) {
    exc->RegisterBugReportCallback(SecondCallback, false);
    // Registration already called SecondCallback once.
    callbackCalls.clear();
    exc->BeginUpdate();
    exc->BeginUpdate();
    exc->ReportModified();
    exc->ReportModified();
    // Updates nest: only the outer EndUpdate delivers, and two modifications give a single call.
    exc->EndUpdate();
    EXPECT_TRUE(callbackCalls.empty());
    exc->EndUpdate();
    EXPECT_EQ(callbackCalls, (std::vector<std::string>{"second "}));
    exc->BeginUpdate();
    exc->EndUpdate();
    EXPECT_EQ(callbackCalls.size(), 1u) << "no change, no call";
}

// A text stamped with a change count older than the current one is dropped, so GetBugReport stays
// empty; a text stamped with the current count is kept.
TEST_F(BugReportCallbackTest, ATextBuiltWhileTheReportChangedIsNotCached) {
    const std::uint64_t start = exc->ReportChangeCount();
    exc->ReportModified();
    exc->CacheReportText(u"stale", start);
    EXPECT_EQ(exc->GetBugReport(), u"");
    exc->CacheReportText(u"fresh", exc->ReportChangeCount());
    EXPECT_EQ(exc->GetBugReport(), u"fresh");
}

// The report is completed in FinishHandling, after post-processing. The post handler runs as phase
// 3, then the complete-report handler runs once as phase 4.
TEST_F(ExceptionHandlingTest, AReportCompletedDuringPostProcessingGetsTheCompleteReportHandlersOnce) {
    lists.Register(HandlerEvent::exception, Procedure(2), Logging(log, "post"), TSyncType::stDontSync,
                   TExceptPhase::epPostProcessing);
    lists.Register(HandlerEvent::exception, Procedure(3), Logging(log, "complete"), TSyncType::stDontSync,
                   TExceptPhase::epCompleteReport);
    platform.completeOnFinish = true;
    auto late = Exception({u"EInOutError", u"Exception"}, false);
    Process(*late);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"post 3/0", "complete 4/0"}));

    // Complete before post-processing: post-processing runs as the complete-report phase.
    log.lines.clear();
    platform.completeOnFinish = false;
    // The report is completed in StartBugReport, so the epPostProcessing handler itself never
    // runs.
    platform.completeOnStart = true;
    auto early = Exception({u"EInOutError", u"Exception"}, false);
    Process(*early);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"complete 4/0"}));

    // A report completed after the handling ended fires nothing more.
    log.lines.clear();
    platform.completeOnStart = false;
    auto after = Exception({u"EInOutError", u"Exception"}, true);
    Process(*after);
    log.lines.clear();
    after->ReportCompleted();
    EXPECT_TRUE(log.lines.empty());
}

}  // namespace
}  // namespace brevant::crashreport
