/*
 * Holds one handled exception and what hangs on it: its facts, a settings overlay searched before
 * the module's settings, the filter results, the phase, the lazily built report and its delivery
 * state. textLock_ guards the shown texts and the cached report text. hookLock_ guards the
 * completion hook, and deliveryLock_ guards the screenshot and the background send. A process-wide
 * recursive lock guards the callback list. Each change to the report bumps a counter, clears the
 * cached text and reaches the registered callbacks outside that lock.
 */
#include "crashreport/core/crash_exception.h"

#include "crashreport/core/exception_texts.h"
#include "crashreport/core/report_delivery.h"

namespace brevant::crashreport {

// {3A9D2C1E-6B7F-4E10-9C2D-1F0E5A6B7C81}
inline constexpr InterfaceId kCrashExceptionId = {
    0x3A9D2C1E, 0x6B7F, 0x4E10, {0x9C, 0x2D, 0x1F, 0x0E, 0x5A, 0x6B, 0x7C, 0x81}};

RefPtr<CrashException> CrashException::Create(SettingsHost& host, ModuleHandle module, CrashExceptionFacts facts,
                                              ExceptionPorts ports) {
    return RefPtr<CrashException>(new CrashException(host, module, std::move(facts), ports));
}

CrashException::CrashException(SettingsHost& host, ModuleHandle module, CrashExceptionFacts facts,
                               ExceptionPorts ports)
    : CrashSettings(host, module), facts_(std::move(facts)), ports_(ports), canContinue_(facts_.canContinue) {
    overlay_.module = module;
    const ClassMatcher matchesNothing = [](std::u16string_view) { return false; };
    // A thrown object with no class matcher gets one that matches nothing, so the filters can test
    // class names unconditionally.
    filters_ = ApplyFilters(*this, facts_.object.isOrDerives ? facts_.object.isOrDerives : matchesNothing);
    SetSuspendThreads(filters_.pauseThreads);
    appendScreenShot_ = filters_.createScreenShot;
    // The please-wait box is made only when a report port exists, and PleaseWait still hides it
    // unless the setting asks for it.
    if (ports_.report) pleaseWait_ = ports_.report->CreatePleaseWaitBox(GetPleaseWaitTitle(), GetPleaseWaitText());
}

std::int32_t CrashException::QueryInterface(const InterfaceId& id, void** object) {
    if (id == kCrashExceptionId) {
        *object = static_cast<ICrashException*>(this);
        AddRef();
        return kInterfaceFound;
    }
    return CrashSettings::QueryInterface(id, object);
}

std::optional<SettingsProperty> CrashException::FindProp(std::string_view name, bool useDefaults) {
    {
        std::lock_guard guard(overlay_.valuesLock);
        // Values written to this exception's overlay win over the module's, and the overlay is
        // locked only while it is searched.
        if (const SettingsProperty* own = FindBlockProperty(overlay_, name)) return *own;
    }
    return CrashSettings::FindProp(name, useDefaults);
}

void CrashException::SetPhase(TExceptPhase phase) {
    if (phase == TExceptPhase::epPostProcessing && complete_) phase = TExceptPhase::epCompleteReport;
    phase_ = phase;
}

void CrashException::ReportCompleted() {
    std::lock_guard guard(hookLock_);
    complete_ = true;
    // Completion and hook are checked together under hookLock_, so whichever arrives last runs the
    // hook, provided the phase is post-processing.
    RunCompletionHookIfDue();
}

void CrashException::SetCompletionHook(std::function<void()> hook) {
    std::lock_guard guard(hookLock_);
    completionHook_ = std::move(hook);
    RunCompletionHookIfDue();
}

// Under hookLock_; the hook leaves post-processing, so it runs once.
void CrashException::RunCompletionHookIfDue() {
    if (completionHook_ && complete_ && phase_ == TExceptPhase::epPostProcessing) completionHook_();
}

std::u16string CrashException::GetExceptClass() {
    std::lock_guard guard(textLock_);
    if (cachedClass_.empty())
        cachedClass_ = facts_.type == TExceptType::etFrozen ? u"EFrozen" : facts_.object.className;
    if (cachedClass_.empty()) cachedClass_ = u"Unknown";
    return cachedClass_;
}

std::u16string CrashException::GetExceptMessage() {
    {
        std::lock_guard guard(textLock_);
        if (messageSet_) return cachedMessage_;
    }
    // The message is built outside textLock_. If another thread or SetExceptMessage stored a
    // message meanwhile, that one is kept and this one is dropped.
    std::u16string message = facts_.type == TExceptType::etFrozen
                                 ? GetFrozenMsg()
                                 : WithFinalFullStop(CleanedMessageText(facts_.object.message));
    std::lock_guard guard(textLock_);
    if (!messageSet_) {
        cachedMessage_ = std::move(message);
        messageSet_ = true;
    }
    return cachedMessage_;
}

void CrashException::SetExceptMessage(const std::u16string& message) {
    std::lock_guard guard(textLock_);
    cachedMessage_ = message;
    messageSet_ = true;
}

std::uint32_t CrashException::GetCallstackCrc(int index) {
    BugReport* report = Report();
    return report ? report->GetCallstackCrc(index) : 0;
}

BugReport* CrashException::Report() {
    // call_once makes the report exactly once even when threads ask together; with no report port
    // it stays null for good.
    std::call_once(reportOnce_, [this] {
        if (ports_.report) report_ = std::make_unique<BugReport>(*this, *ports_.report);
    });
    return report_.get();
}

std::recursive_mutex& BugReportCallbackLock() {
    // Allocated and never destroyed, so the lock stays usable while the process ends.
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

std::u16string CrashException::GetBugReport() {
    // Waits without limit for the complete report. With no report object, it returns the last text
    // stored or cached.
    if (BugReport* report = Report()) return report->GetBugReport(true, kWaitForever);
    std::uint64_t count = 0;
    return CachedReportText(count);
}

std::u16string CrashException::CurrentReportText() {
    if (BugReport* report = Report()) return report->GetBugReport(false, 0);
    std::uint64_t count = 0;
    return CachedReportText(count);
}

std::u16string CrashException::CachedReportText(std::uint64_t& changeCount) {
    std::lock_guard guard(textLock_);
    changeCount = changeCount_;
    return bugReport_;
}

void CrashException::SetBugReport(const std::u16string& report) {
    {
        std::lock_guard guard(textLock_);
        bugReport_ = report;
    }
    FireReportChange();
}

void CrashException::RegisterBugReportCallback(BugReportCallback callback, bool critical) {
    if (!callback) return;
    {
        std::lock_guard guard(BugReportCallbackLock());
        for (RegisteredCallback& registered : callbacks_) {
            if (registered.callback == callback) {
                registered.critical = critical;  // known already: only the flag changes
                return;
            }
        }
        callbacks_.push_back({callback, critical});
        multiThreadedComplete_ = true;
    }
    // A newly registered callback is called at once with the current state, outside the lock,
    // rather than waiting for the next change.
    callback(complete_, CurrentReportText(), this);
}

void CrashException::UnregisterBugReportCallback(BugReportCallback callback) {
    std::lock_guard guard(BugReportCallbackLock());
    for (auto it = callbacks_.begin(); it != callbacks_.end(); ++it) {
        if (it->callback == callback) {
            callbacks_.erase(it);
            return;
        }
    }
}

bool CrashException::CriticalBugReportCallbackExists() {
    std::lock_guard guard(BugReportCallbackLock());
    for (const RegisteredCallback& registered : callbacks_)
        if (registered.critical) return true;
    return false;
}

// The callbacks are called outside the lock, on a copy, so that they may register others.
void CrashException::FireReportChange() {
    std::vector<RegisteredCallback> copy;
    {
        std::lock_guard guard(BugReportCallbackLock());
        copy = callbacks_;
    }
    if (copy.empty()) return;
    const std::u16string text = CurrentReportText();
    for (const RegisteredCallback& registered : copy) {
        try {
            registered.callback(complete_, text, this);
        } catch (...) {
            // A failing callback does not keep the others from the change.
        }
    }
}

void CrashException::BeginUpdate() {
    // Updates nest: after two BeginUpdate calls and one change, the first EndUpdate leaves the
    // counter at 1 and only the second fires ReportModified, once.
    ++updating_;
}

void CrashException::EndUpdate() {
    if (--updating_ == 0 && dirty_) ReportModified();
}

void CrashException::ReportModified() {
    // While updating, a change only sets dirty_, so a burst of changes ends in a single
    // notification.
    if (updating_ > 0) {
        dirty_ = true;
        return;
    }
    dirty_ = false;
    {
        std::lock_guard guard(textLock_);
        ++changeCount_;
        // Clearing the text makes readers build it again, and the bumped counter keeps a build
        // started earlier from caching its stale result.
        bugReport_.clear();
    }
    FireReportChange();
}

std::uint64_t CrashException::ReportChangeCount() {
    std::lock_guard guard(textLock_);
    return changeCount_;
}

void CrashException::CacheReportText(const std::u16string& text, std::uint64_t countAtStart) {
    std::lock_guard guard(textLock_);
    // For example, a build that began at count 3 and finishes after a change moved the count to 4
    // leaves the cache empty.
    if (changeCount_ == countAtStart) bugReport_ = text;
}

RefPtr<INVBitmap> CrashException::ScreenShot() {
    std::lock_guard guard(deliveryLock_);
    // The capture is tried only once. If it fails, or there is no delivery platform, screenshots
    // are turned off for this exception and ScreenshotsOff reports true.
    if (!screenShotTaken_ && filters_.createScreenShot) {
        screenShotTaken_ = true;
        if (DeliveryPlatform* platform = ports_.delivery) screenShot_ = platform->CaptureScreen(GetScreenShotAppOnly());
        if (!screenShot_) filters_.createScreenShot = false;
    }
    return screenShot_;
}

void CrashException::SetScreenShot(INVBitmap* picture) {
    std::lock_guard guard(deliveryLock_);
    screenShotTaken_ = true;
    screenShot_ = RefPtr<INVBitmap>(picture);
}

void CrashException::SendBugReport(void* parentWindow) {
    if (DeliveryPlatform* platform = ports_.delivery) crashreport::SendBugReport(*platform, *this, parentWindow);
}

void CrashException::SaveBugReport(void* parentWindow) {
    if (DeliveryPlatform* platform = ports_.delivery) crashreport::SaveBugReport(*platform, *this, parentWindow);
}

void CrashException::PrintBugReport(void* parentWindow) {
    if (DeliveryPlatform* platform = ports_.delivery) crashreport::PrintBugReport(*platform, *this, parentWindow);
}

void CrashException::SetSendThread(std::unique_ptr<BackgroundWork> thread) {
    std::lock_guard guard(deliveryLock_);
    sendThread_ = std::move(thread);
}

void CrashException::WaitForSendThread() {
    std::unique_ptr<BackgroundWork> thread;
    {
        std::lock_guard guard(deliveryLock_);
        // The handle is taken out under the lock and waited on outside it, so SetSendThread is not
        // blocked during the wait.
        thread = std::move(sendThread_);
    }
    if (thread) thread->Wait(kWaitForever);
}

ExceptionPlaceholderTexts CrashException::PlaceholderTexts() {
    // The error details and the report stay as their placeholder names; only the class and the
    // message are filled in.
    return {GetExceptClass(), u"%errorDetails%", u"%bugReport%", GetExceptMessage()};
}

}  // namespace brevant::crashreport
