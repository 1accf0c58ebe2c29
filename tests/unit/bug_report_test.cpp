// The report of one exception over a scripted process: blocks in their order, placeholders
// until completion, the crc values, plug-ins and the rendered text.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <map>
#include <set>

#include "base/number_text.h"
#include "base/utf16_text.h"

#include "crashreport/report/bug_report.h"
#include "crashreport/core/crash_exception.h"
#include "crashreport/report/report_plugins.h"
#include "crashreport/report/report_text.h"
#include "crashreport/stack/callstack_crc.h"
#include "scripted_settings.h"

namespace brevant::crashreport {
namespace {

// Thread ids of the scripted process. Its answers are computed from them: a thread's stack base is
// 0x1000 * id, so the worker 0x300 walks from 0x300000, the 3145728 in its section. Titles print
// ids in decimal, so kCrashed 0x200 becomes "thread $512".
constexpr std::uint32_t kMain = 0x100, kCrashed = 0x200, kWorker = 0x300, kHandling = 0x400, kHidden = 0x500;

// Fakes the platform under the report. Each answer is computed from the thread id or the request.
// The calls the report makes are recorded for the tests to check: walk requests, the stack
// pointers passed when reading threads, the disassembled range and how often the header facts are
// read.
class ScriptedProcess : public ReportPlatform {
public:
    ReportHeaderFacts MachineFacts() override {
        ++factsRead;
        ReportHeaderFacts facts;
        facts.computerName = u"HOST";
        facts.compiledWith = u"GCC";
        return facts;
    }
    // Five threads are listed, but the expected sections show only three. kHandling is also
    // returned as a reporter thread, and kHidden has no identity unless internal threads are asked
    // for.
    std::vector<std::uint32_t> ListProcessThreads() override { return {kMain, kCrashed, kHandling, kWorker, kHidden}; }
    std::uint32_t MainThreadId() override { return kMain; }
    std::vector<std::uint32_t> ReporterThreadIds() override { return {kHandling}; }
    ThreadIdentity DescribeThread(std::uint32_t id, bool includeInternal) override {
        // This empty identity is what keeps kHidden out of the report when internal threads are
        // excluded.
        if (id == kHidden && !includeInternal) return {};
        if (id == kMain) return {u"main thread ($100)"};
        ThreadIdentity identity{u"thread $" + DecimalText(id)};
        // Only the worker names a creator. That ends its section with ">> created by main thread
        // ($100) at:" and the walk's second line, and gives its walk request creatorAddr 0xC0DE.
        if (id == kWorker) identity.creatorAddress = 0xC0DE, identity.creatorThreadId = kMain;
        return identity;
    }
    std::optional<ThreadState> ReadThreadState(std::uint32_t id, std::uintptr_t knownStackPointer) override {
        // Recorded before the unreadable check, so the pointer the report passed is kept even when
        // the read fails.
        knownStackPointers[id] = knownStackPointer;
        // Threads put into unreadable yield no state; the crashed thread's section then falls back
        // to the exception location.
        if (unreadable.count(id)) return std::nullopt;
        // The first value, 0x1000 * id, is what later reaches WalkStack as stackBottom; the tests'
        // crc arithmetic relies on that.
        ThreadState state{0x1000 * id, 0x1000 * id + 0x800, 0, 0x1000 * id + 0x10, 0, false};
        // Gives the worker's title its " <suspended> <priority:2>" suffix.
        if (id == kWorker) state.priority = 2, state.suspended = true;
        return state;
    }
    std::optional<ContextPointers> PointersOf(const std::vector<std::uint8_t>& context) override {
        // The stack pointer grows with the context size. The fixture's 16-byte context gives 16 *
        // 0x10 = 0x100, the value the crashed thread is read and walked with.
        return ContextPointers{context.size() * 0x10u, 0, 0};
    }
    std::uintptr_t RegionEnd(std::uintptr_t address) override { return address + 0x100; }
    // Every walk is recorded in order. The text starts with the decimal of exceptAddr, or of
    // stackBottom when there is none, followed by a second "creator line". firstValue is that
    // address and blockCrc the address + 1, so the crashed thread's 0x401000 gives the first two
    // crc values, 0x401000 and 0x401001. Only a walk from the main thread's 0x100000 reports no
    // line.
    WalkResult WalkStack(const WalkRequest& request) override {
        walks.push_back(request);
        WalkResult result;
        const std::uintptr_t at = request.exceptAddr ? request.exceptAddr : request.stackBottom;
        result.text = u"line at " + DecimalText(static_cast<std::int64_t>(at)) + u"\r\ncreator line";
        result.firstValue = static_cast<std::uint32_t>(at);
        result.blockCrc = static_cast<std::uint32_t>(at) + 1;
        result.hasLine = request.stackBottom != 0x1000 * kMain;
        result.functionStart = 0xF000;
        result.codeAddress = 0xF010;
        result.innermostAddr = request.exceptAddr ? request.exceptAddr - 1 : 0;
        result.debugInfoPairs = {u"app.exe|info"};
        return result;
    }
    std::u16string FormatCodeAddress(std::uintptr_t address, bool, bool) override {
        // Decimal text, so the exception address 0x401000 shows as "at 4198400".
        return u"at " + DecimalText(static_cast<std::int64_t>(address));
    }
    std::uintptr_t CurrentExceptionAddress() override { return 0; }
    std::u16string CpuRegisters(const std::vector<std::uint8_t>&) override { return u"eax = 00000000"; }
    std::u16string StackDump(const std::vector<std::uint8_t>&) override { return u"0019f5a8  00"; }
    bool DisassemblerAvailable() override { return true; }
    std::u16string Disassembly(std::uintptr_t start, std::uintptr_t address, bool, int) override {
        // Records the range asked for; the completion test expects the walk's functionStart and
        // codeAddress here.
        disassembled = {start, address};
        return u"listing";
    }
    bool IsHandlingThread() override { return false; }
    bool LoaderLockHeld() override { return false; }
    // No completion thread is offered here; ThreadedProcess overrides this to run completion in a
    // thread of its own.
    std::unique_ptr<BackgroundWork> StartCompletionThread(std::function<void()>) override { return nullptr; }

    // Atomic because a completion thread may read the facts while the test thread checks the
    // count.
    std::atomic<int> factsRead{0};
    std::set<std::uint32_t> unreadable;
    std::map<std::uint32_t, std::uintptr_t> knownStackPointers;  // the last read of each thread
    std::vector<WalkRequest> walks;
    std::pair<std::uintptr_t, std::uintptr_t> disassembled;
};

// Four plug-ins, one for each signature. The first gives a text section, the empty 8-bit result
// drops its section, the throwing one leaves an internal-error note, and the last goes into the
// header.
std::u16string SectionPlugin() {
    return u"plugin text";
}
std::string EmptyPlugin() {
    return "";
}
std::u16string FailingPlugin(ICrashException*) {
    throw std::runtime_error("fails");
}
std::string HeaderPlugin(ICrashException*) {
    return "header value";
}

class BugReportTest : public ::testing::Test {
protected:
    // The shipped settings back every exception. The last argument of each registration puts the
    // plug-in in a section of its own (true) or in the header (false), as the tests read them.
    void SetUp() override {
        host.streams[ScriptedHost::kProgram] = ShippedSettingsStream();
        RegisterReportPlugin(u"sectionplugin", u"", {.w = SectionPlugin}, true);
        RegisterReportPlugin(u"emptyplugin", u"", {.a = EmptyPlugin}, true);
        RegisterReportPlugin(u"failingplugin", u"", {.exW = FailingPlugin}, true);
        RegisterReportPlugin(u"headerplugin", u"", {.exA = HeaderPlugin}, false);
    }
    void TearDown() override {
        // Plug-ins and the main settings are global, so they are undone after each test.
        for (auto name : {u"sectionplugin", u"emptyplugin", u"failingplugin", u"headerplugin"}) UnregisterReportPlugin(name);
        CrashSettings::SetMainSettings(nullptr);
    }
    // Builds one access violation at 0x401000 in the crashed thread, reported through the scripted
    // process.
    RefPtr<CrashException> Exception(TExceptType type = TExceptType::etNormal) {
        CrashExceptionFacts facts;
        facts.type = type;
        facts.object.className = u"EAccessViolation";
        facts.object.message = u"Access violation at address 00401000";
        // Makes the exception count as external, which the first walk request carries as
        // extException.
        facts.object.isOrDerives = [](std::u16string_view name) { return name == u"EExternal"; };
        facts.address = 0x401000;
        facts.crashedThreadId = kCrashed;
        // The 16-byte context that PointersOf turns into the stack pointer 0x100.
        facts.context.assign(16, 0);
        auto exc = CrashException::Create(host, ScriptedHost::kProgram, facts, {.report = &process});
        // The list mixes letter case and includes a name never registered. The expected sections
        // show the lower-case names in list order and nothing for "unknown".
        exc->SetPropStr("Plugins", u"SectionPlugin|unknown|emptyplugin|failingplugin|headerplugin");
        return exc;
    }

    ScriptedHost host;
    ScriptedProcess process;
};

TEST_F(BugReportTest, BlocksComeInTheirOrderWithTitlesAndInternalThreadsLeftOut) {
    auto exc = Exception();
    // Keeps the placeholders, so the sections can be checked before completion.
    exc->Report()->SetDontCompleteYet(true);
    ICrashFields& sections = exc->Report()->GetBugReportSections();
    std::vector<std::u16string> names;
    for (int i = 0; i < sections.GetItemCount(); ++i) names.push_back(sections.GetItem(i));
    // The crashed thread comes first, then the main thread, then the others, with the reporter and
    // hidden threads left out. The plug-ins follow, then the register, stack and disassembly
    // blocks.
    const std::vector<std::u16string> expected = {u"thread $512:", u"main thread ($100):",
                                                  u"thread $768: <suspended> <priority:2>",
                                                  u"sectionplugin", u"emptyplugin", u"failingplugin",
                                                  u"cpu registers", u"stack dump", u"disassembling"};
    EXPECT_EQ(names, expected);
    // The exception location is known before completion; only the stack below it waits.
    EXPECT_EQ(sections.GetContent(u"thread $512:"), u"at 4198400\r\n>> stack will be calculated soon");
    EXPECT_EQ(sections.GetContent(u"main thread ($100):"), u">> stack will be calculated soon");
    EXPECT_EQ(sections.GetContent(u"cpu registers"), u">> will be calculated soon");
    // Even the partial text carries the header plug-in's value, which needs no completion.
    const std::u16string partial = exc->Report()->GetBugReport(false, 0);
    EXPECT_EQ(ReadReportHeaderField(partial, u"callstack crc"), u"will be calculated soon");
    EXPECT_EQ(ReadReportHeaderField(partial, u"headerplugin"), u"header value");
}

TEST_F(BugReportTest, CompletionReplacesEveryPlaceholderAndSetsTheCrcValues) {
    auto exc = Exception();
    // Asking the exception for its report completes the report before returning.
    const std::u16string report = exc->GetBugReport();
    EXPECT_TRUE(exc->ReportComplete());
    EXPECT_EQ(report.find(u"will be calculated soon"), std::u16string::npos);
    // The crashed thread is walked from the exception context's stack pointer.
    ASSERT_EQ(process.walks.size(), 3u);
    EXPECT_EQ(process.walks[0].stackBottom, 0x100u);
    EXPECT_TRUE(process.walks[0].exceptThread);
    EXPECT_TRUE(process.walks[0].extException);
    EXPECT_EQ(process.walks[2].creatorAddr, 0xC0DEu);
    // It waits for its handling, so it is read with that stack pointer and never stopped; the others are.
    EXPECT_EQ(process.knownStackPointers[kCrashed], 0x100u);
    EXPECT_EQ(process.knownStackPointers[kMain], 0u);
    EXPECT_EQ(process.knownStackPointers[kWorker], 0u);

    // Value 0 is the crashed walk's firstValue and value 1 its blockCrc.
    const std::uint32_t value0 = 0x401000, value1 = 0x401001;
    // Only the worker has lines (the scripted main thread has none), so only it extends value 2.
    const std::uint32_t value2 = CrcStepValue(value1, 0x1000 * kWorker + 1);
    EXPECT_EQ(exc->GetCallstackCrc(0), value0);
    EXPECT_EQ(exc->GetCallstackCrc(1), value1);
    EXPECT_EQ(exc->GetCallstackCrc(2), value2);
    // Indices past the third, and negative ones, give 0.
    EXPECT_EQ(exc->GetCallstackCrc(3), 0u);
    EXPECT_EQ(exc->GetCallstackCrc(-1), 0u);
    // The header lists the three values as $ plus eight hex digits, separated by ", ".
    EXPECT_EQ(ReadReportHeaderField(report, u"callstack crc"), u"$00401000, $00401001, $" + AddressHex(value2, 8));
    // The walk's debug-info pair "app.exe|info" becomes the header field "app.exe.qrx" with the
    // value "info".
    EXPECT_EQ(ReadReportHeaderField(report, u"app.exe.qrx"), u"info");

    // The title's state suffix, then the walk's first line, then the creator note followed by the
    // walk's second line.
    EXPECT_EQ(ReadReportSection(report, u"thread $768"),
              u" <suspended> <priority:2>\r\nline at 3145728\r\n>> created by main thread ($100) at:\r\ncreator line");
    EXPECT_EQ(ReadReportSection(report, u"sectionplugin"), u"\r\nplugin text");
    EXPECT_EQ(report.find(u"emptyplugin"), std::u16string::npos);
    EXPECT_EQ(ReadReportSection(report, u"failingplugin"), u"\r\n>> internal error in plugin");
    EXPECT_EQ(ReadReportSection(report, u"disassembling"), u"\r\nlisting");
    // The disassembly spans from the function start to the code address the walk reported.
    EXPECT_EQ(process.disassembled, (std::pair<std::uintptr_t, std::uintptr_t>{0xF000, 0xF010}));
    EXPECT_EQ(exc->GetExceptAddr(), 0x401000u);
}

// Calls come from the completing thread too.
std::mutex completeCallsLock;
std::vector<std::pair<bool, bool>> completeCalls;  // complete, text without placeholders
// Records, for each call, whether the report was flagged complete and whether its text had no
// placeholder left. The lock is needed because the completing thread may call it too.
void NoteCompleteness(bool complete, const std::u16string& report, ICrashException*) {
    std::lock_guard guard(completeCallsLock);
    completeCalls.push_back({complete, report.find(u"will be calculated soon") == std::u16string::npos});
}

TEST_F(BugReportTest, ACallbackLearnsOfTheCompleteReportWithItsLastChange) {
    completeCalls.clear();
    auto exc = Exception();
    // Registered before completion, so the callback sees the changes completion makes.
    exc->RegisterBugReportCallback(NoteCompleteness, true);
    exc->GetBugReport();
    std::lock_guard guard(completeCallsLock);
    EXPECT_NE(std::find(completeCalls.begin(), completeCalls.end(), std::make_pair(true, true)), completeCalls.end());
    // No call may claim completeness while a placeholder remains.
    EXPECT_EQ(std::find(completeCalls.begin(), completeCalls.end(), std::make_pair(true, false)), completeCalls.end());
}

TEST_F(BugReportTest, ReportsAreNumberedAndAThreadWithoutStateKeepsItsFallback) {
    // The crashed thread's state cannot be read, so its section uses the fallback.
    process.unreadable.insert(kCrashed);
    auto first = Exception();
    auto second = Exception();
    const std::u16string one = first->GetBugReport(), two = second->GetBugReport();
    // Exception numbers count up across exceptions: the second report's number is the first's + 1.
    const int n = std::stoi(ToUtf8(ReadReportHeaderField(one, u"exception number")));
    EXPECT_EQ(ReadReportHeaderField(two, u"exception number"), DecimalText(n + 1));
    EXPECT_EQ(ReadReportSection(one, u"thread $512"),
              u"\r\n>> stack not accessible, exception location:\r\nat 4198400");
}

TEST_F(BugReportTest, WithoutListThreadsAFreezeReportShowsTheMainThreadOnly) {
    auto exc = Exception(TExceptType::etFrozen);
    // Without thread listing, only the main thread gets a section; the crashed and worker threads
    // are left out.
    exc->SetListThreads(false);
    const std::u16string report = exc->GetBugReport();
    EXPECT_EQ(ReadReportHeaderField(report, u"exception class"), u"");
    EXPECT_EQ(ReadReportHeaderField(report, u"exception message"), u"The application seems to be frozen.");
    EXPECT_NE(report.find(u"\r\n\r\nmain thread ($100):\r\n"), std::u16string::npos);
    EXPECT_EQ(report.find(u"thread $768"), std::u16string::npos);
    EXPECT_EQ(report.find(u"thread $512"), std::u16string::npos);
}

// The please-wait box as the report uses it: what happened to it, in order, and on which thread.
class RecordingBox : public PleaseWaitBox {
public:
    explicit RecordingBox(bool canShow) : canShow_(canShow) {}
    // Records the show and answers with canShow_, so a box can be made to fail to show.
    bool Show() override { return Note("show"), canShow_; }
    void KeepResponding() override { Note("pump"); }
    void Close() override { Note("close"); }
    int Count(const std::string& event) {
        std::lock_guard guard(lock);
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> events;
    std::set<std::thread::id> threads;

private:
    // Each event is stored with its thread under the lock and announced on changed. That wakes a
    // completion job waiting for pumps.
    void Note(const std::string& event) {
        std::lock_guard guard(lock);
        events.push_back(event);
        threads.insert(std::this_thread::get_id());
        changed.notify_all();
    }
    bool canShow_;
};

// Completion runs in a thread of its own that ends once the waiting side has kept the box
// answering twice (unless it is held), or when the test lets it go.
class ThreadedProcess : public ScriptedProcess {
public:
    class Work : public BackgroundWork {
    public:
        // The thread runs the body, drops it, then marks done under the lock and wakes Wait.
        explicit Work(std::function<void()> body)
            : thread_([this, body]() mutable {
                  body();
                  body = nullptr;  // its hold on the exception goes before the waiter learns of the end
                  std::lock_guard guard(lock_);
                  done_ = true;
                  ended_.notify_all();
              }) {}
        ~Work() override {
            // The job's hold on the exception may be the last, so the thread can end here itself.
            if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
            else thread_.join();
        }
        bool Wait(std::uint32_t milliseconds) override {
            std::unique_lock guard(lock_);
            // kWaitForever is capped at 60 seconds, so a stuck test still ends. The result says
            // whether the body finished.
            const auto limit = std::chrono::milliseconds(milliseconds == kWaitForever ? 60000 : milliseconds);
            ended_.wait_for(guard, limit, [&] { return done_; });
            return done_;
        }
        void Hurry() override { hurried = true; }
        std::atomic<bool> hurried{false};

    private:
        std::mutex lock_;
        std::condition_variable ended_;
        bool done_ = false;
        std::thread thread_;  // last: it starts once the rest exists
    };

    // The box and hold are taken as they are now, so later changes apply only to later jobs. The
    // job waits at most 10 seconds: until released or, when not held, until the box has been
    // pumped twice. The box must already exist, since it is dereferenced.
    std::unique_ptr<BackgroundWork> StartCompletionThread(std::function<void()> job) override {
        RecordingBox* waitedOn = box;
        const bool held = hold;
        auto work = std::make_unique<Work>([this, job, waitedOn, held] {
            {
                std::unique_lock guard(waitedOn->lock);
                waitedOn->changed.wait_for(guard, std::chrono::seconds(10), [&] {
                    return released || (!held && std::count(waitedOn->events.begin(), waitedOn->events.end(), "pump") >= 2);
                });
            }
            job();
        });
        // A non-owning pointer, through which tests check hurried and wait for the end.
        current = work.get();
        return work;
    }
    std::unique_ptr<PleaseWaitBox> CreatePleaseWaitBox(const std::u16string& title, const std::u16string& text) override {
        titles = {title, text};
        auto made = std::make_unique<RecordingBox>(canShow);
        box = made.get();
        return made;
    }
    // Set under the box's lock and announced, so a job waiting on changed rechecks its condition.
    void Release() {
        std::lock_guard guard(box->lock);
        released = true;
        box->changed.notify_all();
    }

    bool canShow = true;
    bool hold = false;      // the completion waits for Release alone
    bool released = false;  // under the box's lock
    RecordingBox* box = nullptr;
    Work* current = nullptr;
    std::pair<std::u16string, std::u16string> titles;
};

class PleaseWaitTest : public BugReportTest {
protected:
    RefPtr<CrashException> Exception() {
        CrashExceptionFacts facts;
        facts.object.className = u"EAccessViolation";
        facts.crashedThreadId = kCrashed;
        auto exc = CrashException::Create(host, ScriptedHost::kProgram, facts, {.report = &threaded});
        // Completion then goes through StartCompletionThread and runs in a Work thread.
        exc->Report()->SetMultiThreadedComplete(true);
        return exc;
    }
    ThreadedProcess threaded;
};

TEST_F(PleaseWaitTest, AWaitForTheCompletionThreadShowsTheBoxKeepsItAnsweringAndClosesIt) {
    auto exc = Exception();
    // The box is made with the exception, with the default please-wait title and text.
    EXPECT_EQ(threaded.titles.first, u"Information");
    EXPECT_EQ(threaded.titles.second, u"Please wait a moment...");
    const std::u16string report = exc->GetBugReport();
    EXPECT_TRUE(exc->ReportComplete());
    EXPECT_EQ(report.find(u"will be calculated soon"), std::u16string::npos);
    // Waiting for the completion thread asks it to hurry.
    EXPECT_TRUE(threaded.current->hurried);
    std::lock_guard guard(threaded.box->lock);
    ASSERT_GE(threaded.box->events.size(), 5u);
    EXPECT_EQ(threaded.box->events.front(), "show");
    EXPECT_EQ(std::count(threaded.box->events.begin(), threaded.box->events.end(), "close"), 1);
    // Close comes exactly once and is followed by exactly one more event.
    EXPECT_EQ(threaded.box->events[threaded.box->events.size() - 2], "close");
    // Its window belongs to the waiting thread alone.
    EXPECT_EQ(threaded.box->threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(PleaseWaitTest, SwitchedOffOrNotShowableTheWaitIsPlain) {
    threaded.hold = true;
    auto off = Exception();
    // With the box switched off, nothing is recorded and the thread is not hurried.
    off->SetShowPleaseWaitBox(false);
    off->Report()->GetBugReportSections();
    threaded.Release();
    EXPECT_NE(off->GetBugReport().find(u"callstack crc"), std::u16string::npos);
    EXPECT_TRUE(off->ReportComplete());
    EXPECT_TRUE(threaded.box->events.empty());
    EXPECT_FALSE(threaded.current->hurried);

    // When Show fails, only "show" is recorded: no pumps and no close.
    threaded.canShow = false;
    auto unshowable = Exception();
    unshowable->Report()->GetBugReportSections();
    threaded.Release();
    unshowable->GetBugReport();
    EXPECT_TRUE(unshowable->ReportComplete());
    EXPECT_EQ(threaded.box->events, std::vector<std::string>{"show"});
}

TEST_F(PleaseWaitTest, ACompletionThatDoesNotEndKeepsTheBoxNoLongerThanTheCallersTime) {
    threaded.hold = true;
    auto stuck = Exception();
    // Waits at most 200 ms while the job is held. The box is pumped meanwhile and closed once the
    // time runs out, leaving placeholders.
    const std::u16string partial = stuck->Report()->GetBugReport(true, 200);
    EXPECT_FALSE(stuck->ReportComplete());
    EXPECT_NE(partial.find(u"will be calculated soon"), std::u16string::npos);
    EXPECT_EQ(threaded.box->Count("close"), 1);
    EXPECT_GE(threaded.box->Count("pump"), 4);
    // Releasing and then waiting lets the thread end before the fixture is destroyed.
    threaded.Release();
    EXPECT_TRUE(threaded.current->Wait(kWaitForever));
}

// The handling starts the report this way and goes on to the box at once.
TEST_F(PleaseWaitTest, AReportStartedInTheBackgroundIsMadeThereWhileTheCallerGoesOn) {
    threaded.hold = true;
    auto exc = Exception();
    exc->Report()->StartInBackground();
    // A callback registered meanwhile hears of the report without waiting for it.
    completeCalls.clear();
    exc->RegisterBugReportCallback(NoteCompleteness, true);
    // Header facts are not read while completion is held, and are read exactly once after it.
    EXPECT_EQ(threaded.factsRead, 0);
    EXPECT_FALSE(exc->ReportComplete());
    threaded.Release();
    const std::u16string report = exc->GetBugReport();
    EXPECT_TRUE(exc->ReportComplete());
    EXPECT_EQ(threaded.factsRead, 1);
    EXPECT_EQ(ReadReportHeaderField(report, u"computer name"), u"HOST");
    EXPECT_EQ(report.find(u"will be calculated soon"), std::u16string::npos);
    std::lock_guard guard(completeCallsLock);
    EXPECT_NE(std::find(completeCalls.begin(), completeCalls.end(), std::make_pair(true, true)), completeCalls.end());
}

TEST_F(PleaseWaitTest, CompletionInTheCallingThreadHasTheBoxAroundIt) {
    CrashExceptionFacts facts;
    facts.crashedThreadId = kCrashed;
    auto exc = CrashException::Create(host, ScriptedHost::kProgram, facts, {.report = &threaded});
    // Keeps the sections call from completing, so no box is shown then.
    exc->Report()->SetDontCompleteYet(true);
    exc->Report()->GetBugReportSections();
    EXPECT_TRUE(threaded.box->events.empty());
    exc->GetBugReport();
    EXPECT_TRUE(exc->ReportComplete());
    // Completion in the calling thread brings the box up and closes it, with no pumping between.
    EXPECT_EQ(threaded.box->events, (std::vector<std::string>{"show", "close"}));
}

}  // namespace
}  // namespace brevant::crashreport
