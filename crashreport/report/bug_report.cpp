/*
 * Builds a crash report as two field lists, a header and a set of sections, then completes them.
 * Filling puts machine facts, plug-in lines and exception text into the header, and a block per
 * thread plus placeholder entries into the sections. Completion walks the thread blocks and
 * replaces the placeholders with call stacks, registers, stack dump, disassembly and plug-in
 * output. It then finishes the header with the call stack CRC and debug info. Filling runs once
 * under fillLock_ and completion once under completeLock_, either in a platform thread or in the
 * caller's thread behind a please-wait box, and GetBugReport fills, completes or waits as needed
 * before rendering and caching the text.
 */
#include "crashreport/report/bug_report.h"

#include "base/utf16_text.h"
#include "crashreport/report/report_formats.h"
#include "crashreport/report/report_header.h"
#include "crashreport/report/report_plugins.h"
#include "crashreport/report/report_text.h"
#include "crashreport/stack/callstack_crc.h"

namespace brevant::crashreport {

namespace {

// Every section starts with this text and completion replaces it by title, so sections left by an
// abort or a failure keep it.
constexpr char16_t kSectionPlaceholder[] = u">> will be calculated soon";

// Counts the reports of the process; the first one is number 1.
std::uint64_t exceptionNumber = 0;

void AddInOneBatch(CrashFields& list, const std::vector<CrashField>& pairs, int addIndex) {
    CrashFieldsBatch batch(list);
    list.AcceptData();
    try {
        for (const CrashField& pair : pairs) list.Add(pair.name, pair.content);
    } catch (...) {
        // A failing pair ends the batch; what was added stays.
    }
    // Set even after a failed Add, since it stands outside the try.
    list.SetAddIndex(addIndex);
}

// Holds the exception's update bracket, so that a batch of changes is announced once.
class UpdateBracket {
public:
    // Begin and end are paired by scope, so EndUpdate runs even when a change in between throws.
    explicit UpdateBracket(ReportSubject& exc) : exc_(exc) { exc_.BeginUpdate(); }
    ~UpdateBracket() { exc_.EndUpdate(); }

private:
    ReportSubject& exc_;
};

}  // namespace

BugReport::BugReport(ReportSubject& exc, ReportPlatform& platform)
    : exc_(exc),
      platform_(platform),
      header_(CrashFields::Create(&exc)),
      sections_(CrashFields::Create(&exc)),
      blocks_(std::make_unique<ThreadBlocks>(
          platform, ThreadBlockSettings{exc.Settings()->GetListThreads(), exc.Settings()->GetHideUglyItems(), exc.Settings()->GetShowRelativeAddrs(),
                                        exc.Settings()->GetShowRelativeLines()})) {}

BugReport::~BugReport() {
    header_->ClearExcParent();
    sections_->ClearExcParent();
}

ICrashFields& BugReport::GetBugReportHeader() {
    std::lock_guard guard(fillLock_);
    // The header is filled at most once and stays empty with report creation off; the flag is set
    // before filling, so a throwing step is not retried.
    if (headerFilled_ || !exc_.GetCreateBugReport()) return *header_;
    headerFilled_ = true;
    ReportHeaderFacts facts;
    try {
        facts = platform_.MachineFacts();
    } catch (...) {
        // The exception's own lines come all the same.
    }
    // The first header filled in the process gets 1, the next 2.
    facts.exceptionNumber = ++exceptionNumber;
    facts.frozen = exc_.GetExceptType() == TExceptType::etFrozen;
    facts.frozenMessage = exc_.Settings()->GetFrozenMsg();
    facts.exceptionClass = exc_.GetExceptClass();
    facts.exceptionMessage = exc_.GetExceptMessage();
    for (const ReportPlugin& plugin : SelectReportPlugins(exc_.SettingText("Plugins"), false)) {
        try {
            facts.headerPlugins.push_back({plugin.name, CallReportPlugin(plugin, &exc_)});
        } catch (...) {
            // A failing plug-in is left out.
        }
    }
    const HeaderFields fields = ComposeHeaderFields(facts);
    AddInOneBatch(*header_, fields.fields, fields.addIndex);
    return *header_;
}

ICrashFields& BugReport::GetBugReportSections() {
    std::lock_guard guard(fillLock_);
    // A background start completes what it fills, and what is filled here meanwhile.
    if (FillSections() && !dontCompleteYet_ && !completion_) StartCompletion();
    return *sections_;
}

bool BugReport::FillSections() {
    // Callers hold fillLock_; only the one call that filled returns true, and that decides whether
    // completion starts.
    if (sectionsFilled_ || !exc_.GetCreateBugReport()) return false;
    sectionsFilled_ = true;
    AddInOneBatch(*sections_, GatherSections(), 0);
    return true;
}

void BugReport::StartInBackground() {
    bool loaderLocked = false;
    {
        std::lock_guard guard(fillLock_);
        // Nothing is started when the report is off, already filled, already completing or held
        // back.
        if (!exc_.GetCreateBugReport() || sectionsFilled_ || completion_ || dontCompleteYet_) return;
        // A thread started inside the loader lock waits for it: nothing could wait for that one.
        loaderLocked = platform_.LoaderLockHeld();
        if (!loaderLocked) {
            // keepAlive keeps the exception alive while the thread runs; filling_ stays true until
            // the thread has filled the sections, so GetBugReport callers that need no complete
            // report get the cached text meanwhile.
            RefPtr<ReportSubject> keepAlive(&exc_);
            filling_ = true;
            completion_ = platform_.StartCompletionThread([this, keepAlive] {
                GetBugReportHeader();
                {
                    std::lock_guard filled(fillLock_);
                    FillSections();
                    filling_ = false;
                }
                CompleteBugReport();
            });
            if (completion_) return;
            // A thread that could not start leaves the work to this thread.
            filling_ = false;
        }
    }
    GetBugReportHeader();
    {
        std::lock_guard guard(fillLock_);
        if (!FillSections()) return;
    }
    // Under the loader lock, completion runs here without a box.
    CompleteInThisThread(!loaderLocked);
}

std::vector<CrashField> BugReport::GatherSections() {
    std::vector<CrashField> sections;
    try {
        CollectThreadBlocks(sections);
    } catch (...) {
        // The other sections come all the same.
    }
    for (const ReportPlugin& plugin : SelectReportPlugins(exc_.SettingText("Plugins"), true)) {
        sections.push_back({plugin.name, kSectionPlaceholder});
    }
    const bool hasContext = !exc_.Reported().context.empty();
    // Registers and stack dump need a saved context; disassembly needs only the disassembler.
    if (exc_.Settings()->GetShowCpuRegisters() && hasContext) sections.push_back({u"cpu registers", kSectionPlaceholder});
    if (exc_.Settings()->GetShowStackDump() && hasContext) sections.push_back({u"stack dump", kSectionPlaceholder});
    if (exc_.Settings()->GetShowDisAsm() && platform_.DisassemblerAvailable()) {
        sections.push_back({u"disassembling", kSectionPlaceholder});
    }
    return sections;
}

void BugReport::CollectThreadBlocks(std::vector<CrashField>& sections) {
    const ReportedException& facts = exc_.Reported();
    const bool frozen = facts.type == TExceptType::etFrozen;
    const std::vector<std::uint32_t> threads =
        exc_.Settings()->GetListThreads() ? platform_.ListProcessThreads() : std::vector<std::uint32_t>{};
    const std::uint32_t mainThread = platform_.MainThreadId();
    const std::vector<std::uint32_t> reporterThreads = platform_.ReporterThreadIds();

    // Block 0 is the crashed thread's exception block, or the main thread for a frozen program,
    // and completion gives only it the context.
    if (frozen) {
        blocks_->AddThreadBlock(mainThread, false, sections);
    } else {
        ExceptionBlockFacts crashed;
        crashed.threadId = facts.crashedThreadId;
        crashed.extException = exc_.ExceptClassIsOrDerives(u"EExternal");
        crashed.bcbTermination = exc_.ExceptClassIsOrDerives(u"BcbTermination");
        crashed.context = &facts.context;
        crashed.stackPointer = facts.stackPointer;
        crashed.framePointer = facts.framePointer;
        crashed.preparedStack = facts.preparedStack;
        crashed.exceptAddr = facts.address;
        blocks_->AddExceptionBlock(crashed, sections);
        int level = 0;
        for (const InnerExceptionInfo& inner : facts.inner) {
            // Each inner exception gets a copy of the crashed facts with its own class, message,
            // flags and address, at level 1, 2 and so on, without the prepared stack.
            ExceptionBlockFacts block = crashed;
            block.innerLevel = ++level;
            block.innerClass = inner.exceptClass;
            block.innerMessage = inner.exceptMessage;
            block.extException = inner.extException;
            block.bcbTermination = inner.bcbTermination;
            block.preparedStack.clear();
            block.exceptAddr = inner.exceptAddr;
            blocks_->AddExceptionBlock(block, sections);
        }
        if (facts.crashedThreadId != mainThread) blocks_->AddThreadBlock(mainThread, false, sections);
    }
    // Threads already listed and the reporter's own are skipped: with threads 1, 2, 3 and 4, main
    // 1, crashed 3 and reporter 4, the blocks are the exception of 3, then main 1, then 2.
    for (std::uint32_t thread : threads) {
        if ((thread == facts.crashedThreadId && !frozen) || thread == mainThread) continue;
        if (std::find(reporterThreads.begin(), reporterThreads.end(), thread) != reporterThreads.end()) continue;
        blocks_->AddThreadBlock(thread, false, sections);
    }
}

void BugReport::StartCompletion() {
    bool loaderLocked = false;
    // A thread is used only when multi-threaded completion is on or this is the handling thread,
    // and never under the loader lock.
    if (multiThreadedComplete_ || platform_.IsHandlingThread()) {
        loaderLocked = platform_.LoaderLockHeld();
        if (!loaderLocked) {
            RefPtr<ReportSubject> keepAlive(&exc_);
            completion_ = platform_.StartCompletionThread([this, keepAlive] { CompleteBugReport(); });
            if (completion_) return;
        }
    }
    // No window is made while the loader lock is held: its making may need the lock.
    CompleteInThisThread(!loaderLocked);
}

// The box is shown and closed by the thread that completes, so its window stays with one thread.
void BugReport::CompleteInThisThread(bool withPleaseWaitBox) {
    PleaseWaitBox* box = withPleaseWaitBox ? ShowPleaseWaitBox() : nullptr;
    CompleteBugReport();
    if (box) box->Close();
}

PleaseWaitBox* BugReport::ShowPleaseWaitBox() {
    PleaseWaitBox* box = exc_.PleaseWait();
    // Null when there is no box or it could not be shown.
    return box && box->Show() ? box : nullptr;
}

// The completion thread goes first while the box keeps answering; without a box it is a plain wait.
void BugReport::WaitForCompletionThread(std::uint32_t timeoutMilliseconds) {
    PleaseWaitBox* box = ShowPleaseWaitBox();
    if (!box) {
        completion_->Wait(timeoutMilliseconds);
        return;
    }
    completion_->Hurry();
    constexpr std::uint32_t kStep = 50;
    std::uint64_t waited = 0;
    // Waits in 50 ms steps while the box keeps answering: a timeout of 120 ends after the third
    // step, at 150 ms.
    while (!completion_->Wait(kStep)) {
        box->KeepResponding();
        waited += kStep;
        if (timeoutMilliseconds != kWaitForever && waited >= timeoutMilliseconds) break;
    }
    box->Close();
    box->KeepResponding();
}

std::u16string BugReport::Guarded(std::u16string_view step, const std::function<std::u16string()>& make) {
    try {
        // A throwing step yields the internal failure text naming the step in place of the section
        // text.
        return make();
    } catch (...) {
        return blocks_->InternalFailureText(step);
    }
}

void BugReport::AddDebugInfo(const std::vector<std::u16string>& pairs) {
    for (const std::u16string& pair : pairs) {
        // Duplicates are dropped and the first-seen order is kept.
        if (std::find(debugInfo_.begin(), debugInfo_.end(), pair) == debugInfo_.end()) debugInfo_.push_back(pair);
    }
}

void BugReport::CompleteBugReport() {
    std::lock_guard guard(completeLock_);
    // Only FinishHeader sets complete_, so after an abort or a throw a later call tries again; the
    // lock makes concurrent callers wait for a running completion.
    if (complete_) return;
    try {
        // Without thread listing, only the exception thread's block is kept.
        if (!exc_.Settings()->GetListThreads()) blocks_->KeepExceptionThreadOnly();
        CompleteThreadBlocks();
        if (!Aborted()) FinishHeader();
    } catch (...) {
        // Whatever was completed stays; the rest keeps its placeholders.
    }
}

void BugReport::CompleteThreadBlocks() {
    const ReportedException& facts = exc_.Reported();
    const bool hasContext = !facts.context.empty() && facts.type != TExceptType::etFrozen;
    std::uintptr_t functionStart = 0, codeAddress = 0;
    if (blocks_->Count() > 0 && !Aborted()) {
        // Only block 0 receives the saved context, and never for a frozen program.
        const ThreadReport block0 = blocks_->GetThreadReport(0, hasContext ? &facts.context : nullptr, &abort_);
        crc_[0] = block0.firstValue;
        crc_[1] = block0.blockCrc;
        // crc_[0] is block 0's first value and crc_[1] its CRC; crc_[2] starts there and folds in
        // every later block that has a line.
        crc_[2] = crc_[1];
        functionStart = block0.functionStart;
        codeAddress = block0.codeAddress;
        AddDebugInfo(block0.debugInfoPairs);
        SetSectionText(blocks_->Record(0).threadName, {}, block0.text);
    }
    if (Aborted()) return;
    // Registers, stack dump and plug-in sections come before the other thread blocks, so an abort
    // there still leaves them filled.
    CompleteCpuSections(functionStart, codeAddress);
    if (Aborted()) return;
    CompletePluginSections();
    const int innerCount = static_cast<int>(facts.inner.size());
    for (std::size_t i = 1; i < blocks_->Count() && !Aborted(); ++i) {
        const ThreadReport block = blocks_->GetThreadReport(i, nullptr, &abort_);
        if (block.hasLine) crc_[2] = CrcStepValue(crc_[2], block.blockCrc);
        AddDebugInfo(block.debugInfoPairs);
        SetSectionText(blocks_->Record(i).threadName, {}, block.text);
        const TThreadStack& record = blocks_->Record(i);
        // With inner exceptions, disassembly comes from the innermost one's block: with two inner
        // exceptions, the block numbered 2. CompleteCpuSections covers the case without.
        if (exc_.Settings()->GetShowDisAsm() && platform_.DisassemblerAvailable() && record.innerExceptNo > 0 &&
            record.innerExceptNo == innerCount) {
            SetSectionText(u"disassembling", {}, Guarded(u"GetCleartextDisAsm", [&] {
                               return platform_.Disassembly(block.functionStart, block.codeAddress,
                                                            exc_.Settings()->GetFormatDisassembly(), exc_.Settings()->GetLimitDisassembly());
                           }));
        }
    }
}

void BugReport::CompleteCpuSections(std::uintptr_t functionStart, std::uintptr_t codeAddress) {
    const ReportedException& facts = exc_.Reported();
    // The innermost inner exception's context is used when there is one, else the outer context.
    const std::vector<std::uint8_t>& context = facts.inner.empty() ? facts.context : facts.inner.back().context;
    if (exc_.Settings()->GetShowCpuRegisters() && !context.empty()) {
        SetSectionText(u"cpu registers", {},
                       Guarded(u"GetCpuRegisters", [&] { return platform_.CpuRegisters(context); }));
    }
    if (exc_.Settings()->GetShowStackDump() && !context.empty()) {
        SetSectionText(u"stack dump", {}, Guarded(u"GetStackDump", [&] { return platform_.StackDump(context); }));
    }
    if (facts.inner.empty() && exc_.Settings()->GetShowDisAsm() && platform_.DisassemblerAvailable()) {
        SetSectionText(u"disassembling", {}, Guarded(u"GetCleartextDisAsm", [&] {
                           return platform_.Disassembly(functionStart, codeAddress, exc_.Settings()->GetFormatDisassembly(),
                                                        exc_.Settings()->GetLimitDisassembly());
                       }));
    }
}

void BugReport::CompletePluginSections() {
    for (const ReportPlugin& plugin : SelectReportPlugins(exc_.SettingText("Plugins"), true)) {
        if (Aborted()) return;
        SetSectionText(plugin.name, {}, Guarded(u"plugin", [&] { return CallReportPlugin(plugin, &exc_); }));
    }
}

void BugReport::FinishHeader() {
    {
        UpdateBracket bracket(exc_);
        ICrashFields& header = GetBugReportHeader();
        header.SetContent(u"callstack crc", CallstackCrcText(crc_));
        for (const std::u16string& pair : debugInfo_) {
            // Debug info entries read "name|value" and become header fields: "mod|abc" sets
            // "mod.qrx" to "abc", and an entry without a bar is skipped.
            const std::size_t bar = pair.find(u'|');
            if (bar == std::u16string::npos) continue;
            header.SetContent(pair.substr(0, bar) + u".qrx", pair.substr(bar + 1));
        }
        complete_ = true;
        // Inside the bracket: the change that ends it tells the callbacks the report is complete.
        exc_.MarkReportComplete();
    }
    // ReportCompleted follows once the bracket has closed.
    exc_.ReportCompleted();
}

void BugReport::SetSectionText(std::u16string_view title, std::u16string_view newTitle, std::u16string_view content) {
    if (Aborted()) return;
    UpdateBracket bracket(exc_);
    sections_->SetContent(title, content);
    // A new title is applied only with non-empty content and a title that is found.
    if (!content.empty() && !newTitle.empty()) {
        const int index = sections_->FindItem(title);
        if (index >= 0) sections_->SetItem(index, newTitle);
    }
}

std::uint32_t BugReport::GetCallstackCrc(int index) const {
    // Indexes 0 to 2 give the crc_ values; any other gives 0.
    return index >= 0 && index < 3 ? crc_[index] : 0;
}

std::uint32_t BugReport::GetThreadId(int index) {
    // An out-of-range index gives 0, and GetCallstack gives an empty stack.
    if (index < 0 || static_cast<std::size_t>(index) >= blocks_->Count()) return 0;
    return blocks_->Record(index).tid;
}

TStackTrace BugReport::GetCallstack(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= blocks_->Count()) return {};
    return blocks_->Record(index).callstack;
}

std::u16string BugReport::GetBugReport(bool mustBeComplete, std::uint32_t timeoutMilliseconds) {
    std::uint64_t countAtStart = 0;
    const std::u16string cached = exc_.CachedReportText(countAtStart);
    const bool create = exc_.GetCreateBugReport();
    // The cached text is returned unless the report is on and nothing is cached yet, or a complete
    // report is required and completion has not finished.
    if (!((create && cached.empty()) || (mustBeComplete && !complete_))) return cached;
    if (!create) return cached;
    // While the lists are filled in the background, only a caller that must have the report waits.
    if (filling_ && !mustBeComplete) return cached;

    ICrashFields& header = GetBugReportHeader();
    ICrashFields& sections = GetBugReportSections();
    if (!complete_ && mustBeComplete) {
        // Held-back completion runs here behind a box; a running thread is waited for, but not
        // under the loader lock.
        if (dontCompleteYet_) {
            dontCompleteYet_ = false;
            CompleteInThisThread(true);
        } else if (completion_ && !platform_.LoaderLockHeld()) {
            WaitForCompletionThread(timeoutMilliseconds);
        }
    }
    const std::u16string text = RenderHeader(header) + RenderSections(sections);
    // countAtStart, taken when the cache was read, goes back with the new text.
    exc_.CacheReportText(text, countAtStart);
    return text;
}

}  // namespace brevant::crashreport
