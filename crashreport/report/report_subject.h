#pragma once
// The exception a bug report describes, as the report reads it: where and how it happened,
// its settings, and the text cache the report shares with it. CrashException is the one in
// the program; tests script their own.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crashreport/api/crash_exception_interface.h"
#include "crashreport/report/crash_fields.h"
#include "crashreport/report/report_platform.h"

namespace brevant::crashreport {

// An earlier exception of the crashed thread that was still pending.
struct InnerExceptionInfo {
    std::u16string exceptClass;
    std::u16string exceptMessage;
    bool extException = false;
    bool bcbTermination = false;
    std::uintptr_t exceptAddr = 0;
    std::vector<std::uint8_t> context;
};

// Where the exception happened: what the report's thread blocks and listings start from.
struct ReportedException {
    TExceptType type = TExceptType::etNormal;
    std::uintptr_t address = 0;
    std::uint32_t crashedThreadId = 0;
    std::uintptr_t stackPointer = 0;
    std::uintptr_t framePointer = 0;
    std::vector<std::uint8_t> context;  // the platform's CONTEXT; empty when none was given
    std::string preparedStack;
    std::vector<InnerExceptionInfo> inner;  // newest first
};

class ReportSubject : public ICrashException, public ExceptionFieldsOwner {
public:
    // One declaration for both bases: the report's changes and the program's share a bracket.
    void BeginUpdate() override = 0;
    void EndUpdate() override = 0;

    virtual const ReportedException& Reported() const = 0;
    // Whether the thrown object is of the named class or derives from it.
    virtual bool ExceptClassIsOrDerives(std::u16string_view className) = 0;
    // A text setting by its property name, as the exception reads it.
    virtual std::u16string SettingText(std::string_view name) = 0;

    // The text cache: a text built while the change count moved is handed out but not kept.
    virtual std::u16string CachedReportText(std::uint64_t& changeCount) = 0;
    virtual void CacheReportText(const std::u16string& text, std::uint64_t countAtStart) = 0;
    // Only the mark, for the report's last change to carry it to the callbacks.
    virtual void MarkReportComplete() = 0;
    // The report is complete: whatever waits for that may go on.
    virtual void ReportCompleted() = 0;
    // The box shown while somebody waits for the report; null when there is none or the
    // exception's settings switch it off.
    virtual PleaseWaitBox* PleaseWait() = 0;

protected:
    ~ReportSubject() = default;
};

}  // namespace brevant::crashreport
