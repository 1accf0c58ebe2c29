/*
 * Turns the gathered ReportHeaderFacts into the labelled header lines in report order, and phrases
 * a few facts for the Windows edge. ComposeHeaderFields fills one FieldList in three passes:
 * machine, then process, then exception. Every value passes through FieldList::Add, which drops
 * empty text, so an absent fact or an empty one leaves no line. The field count taken before the
 * exception pass fixes where later header fields go. Dates, sizes and counts share the same small
 * formatters.
 */
#include "crashreport/report/report_header.h"

#include "base/number_text.h"
#include "base/utf16_text.h"
#include "crashreport/report/report_formats.h"

namespace brevant::crashreport {

namespace {

// Pads to two digits: 7 gives "07" and 12 stays "12"; longer numbers pass unchanged.
std::u16string TwoDigits(int value) {
    std::u16string text = DecimalText(value);
    return text.size() < 2 ? u"0" + text : text;
}

// The file stamp: a blank between date and time and no seconds, e.g. "2024-03-05 14:07".
std::u16string FileTimeText(const LocalDateTime& time) {
    return DecimalText(time.year) + u"-" + TwoDigits(time.month) + u"-" + TwoDigits(time.day) + u" " +
           TwoDigits(time.hour) + u":" + TwoDigits(time.minute);
}

// Adds half a MiB before the integer division, so it rounds to the nearest MiB: 1,572,864 bytes
// (1.5 MiB) gives (1572864 + 524288) / 1048576 = 2.
std::int64_t RoundedMiB(std::uint64_t bytes) {
    return static_cast<std::int64_t>((bytes + 512 * 1024) / (1024 * 1024));
}

// Writes "(C:) size" items joined by single blanks. A lower-case letter is upper-cased by
// subtracting 0x20, so 'd' becomes 'D'. An empty drive list gives empty text, and Add then drops
// the line.
std::u16string DiskSpaceText(const std::vector<DriveSpace>& drives, char16_t separator) {
    std::u16string text;
    for (const DriveSpace& drive : drives) {
        if (!text.empty()) text += u' ';
        char16_t letter = drive.letter;
        if (letter >= u'a' && letter <= u'z') letter -= 0x20;
        text += u"(" + std::u16string(1, letter) + u":) " + FormatByteSize(drive.freeBytes, separator);
    }
    return text;
}

// When FormatUpTime yields nothing for the whole seconds, the raw count is shown instead, e.g.
// "350 milliseconds".
std::u16string ProgramUpTimeText(std::int64_t milliseconds) {
    std::u16string text = FormatUpTime(milliseconds / 1000);
    return text.empty() ? DecimalText(milliseconds) + u" milliseconds" : text;
}

// Keeps fields in the order they are added. AddIf calls `make` only when the optional holds a
// value. Add skips any empty value, including text that a present fact formatted to nothing.
class FieldList {
public:
    void Add(std::u16string_view name, std::u16string value) {
        if (!value.empty()) fields_.push_back({std::u16string(name), std::move(value)});
    }
    template <typename T, typename Make>
    void AddIf(std::u16string_view name, const std::optional<T>& fact, Make make) {
        if (fact) Add(name, make(*fact));
    }
    std::vector<CrashField> Take() { return std::move(fields_); }
    int Count() const { return static_cast<int>(fields_.size()); }

private:
    std::vector<CrashField> fields_;
};

// The identity formatter for AddIf, used for facts shown as they were gathered.
std::u16string Same(const std::u16string& text) {
    return text;
}

void AddMachineFields(FieldList& list, const ReportHeaderFacts& f) {
    const char16_t sep = f.decimalSeparator;
    // Never empty, so date/time is always the first field and the count before the crc line is at
    // least 1.
    list.Add(u"date/time", ReportDateTimeText(f.exceptionTime));
    list.AddIf(u"computer name", f.computerName, Same);
    list.AddIf(u"wts client name", f.wtsClientName, Same);
    list.AddIf(u"user name", f.userName,
               [&](const std::u16string& name) { return f.userIsAdministrator ? name + u"  <admin>" : name; });
    list.AddIf(u"registered owner", f.registeredOwner, [&](const std::u16string& owner) {
        return f.registeredOrganization.empty() ? owner : owner + u" / " + f.registeredOrganization;
    });
    list.AddIf(u"operating system", f.operatingSystem,
               [&](const std::u16string& name) { return name + u" build " + DecimalText(f.osBuild); });
    list.AddIf(u"system language", f.systemLanguage, Same);
    list.AddIf(u"system up time", f.systemUpSeconds, FormatUpTime);
    list.AddIf(u"program up time", f.programUpMilliseconds, ProgramUpTimeText);
    // A single processor gives "processor"; otherwise the count is prefixed, e.g. 4 gives
    // "processors" with "4x name".
    if (f.processorName) {
        if (f.processorCount == 1) {
            list.Add(u"processor", *f.processorName);
        } else {
            list.Add(u"processors", DecimalText(f.processorCount) + u"x " + *f.processorName);
        }
    }
    // Both figures are needed; a known free size without a known total, or the reverse, leaves the
    // line out.
    if (f.freePhysicalBytes && f.totalPhysicalBytes) {
        list.Add(u"physical memory", DecimalText(RoundedMiB(*f.freePhysicalBytes)) + u"/" +
                                         DecimalText(RoundedMiB(*f.totalPhysicalBytes)) + u" MB (free/total)");
    }
    // Both values are padded by TwoDigits: (7, 45) gives "07/45 (gdi/user)".
    list.AddIf(u"system resources", f.freeGdiUserResources, [](const std::pair<int, int>& free) {
        return TwoDigits(free.first) + u"/" + TwoDigits(free.second) + u" (gdi/user)";
    });
    list.AddIf(u"free disk space", f.freeDiskSpace, [&](const auto& drives) { return DiskSpaceText(drives, sep); });
    list.AddIf(u"display mode", f.displayMode, Same);
}

void AddProcessFields(FieldList& list, const ReportHeaderFacts& f) {
    const char16_t sep = f.decimalSeparator;
    list.Add(u"process id", DollarHex(f.processId));
    list.AddIf(u"allocated memory", f.allocatedBytes, [&](std::uint64_t n) { return FormatByteSize(n, sep); });
    list.AddIf(u"largest free block", f.largestFreeBlock, [&](std::uint64_t n) { return FormatByteSize(n, sep); });
    list.AddIf(u"command line", f.commandLine, Same);
    list.AddIf(u"executable", f.executable, Same);
    list.AddIf(u"current module", f.currentModule, Same);
    if (f.fileTime) {
        // The label follows isExecutable, while the text always uses the date-and-minutes form.
        list.Add(f.fileTime->isExecutable ? u"exec. date/time" : u"module date/time", FileTimeText(f.fileTime->time));
    }
    list.AddIf(u"version", f.version, Same);
    list.AddIf(u"bde version", f.bdeVersion, Same);
    list.Add(u"compiled with", f.compiledWith);
    list.Add(u"Quarrex version", kQuarrexVersion);
    // Plug-in fields come last in this pass, in the facts' order; a plug-in whose text is empty
    // gets no line.
    for (const CrashField& plugin : f.headerPlugins) list.Add(plugin.name, plugin.content);
}

void AddExceptionFields(FieldList& list, const ReportHeaderFacts& f) {
    // The crc line always opens the exception pass and carries placeholder text at this point.
    list.Add(u"callstack crc", kCalculatedSoon);
    list.Add(u"exception number", DecimalText(static_cast<std::int64_t>(f.exceptionNumber)));
    // A frozen report shows only its frozen message, with no class line.
    if (f.frozen) {
        list.Add(u"exception message", f.frozenMessage);
        return;
    }
    list.Add(u"exception class", f.exceptionClass);
    // A message identical to the class name would repeat it, so it is left out.
    if (f.exceptionMessage != f.exceptionClass) {
        list.Add(u"exception message", NormalizeExceptionMessage(f.exceptionMessage));
    }
}

}  // namespace

// Milliseconds are not padded: 5 ms gives "5ms".
std::u16string ReportDateTimeText(const LocalDateTime& time) {
    return DecimalText(time.year) + u"-" + TwoDigits(time.month) + u"-" + TwoDigits(time.day) + u", " +
           TwoDigits(time.hour) + u":" + TwoDigits(time.minute) + u":" + TwoDigits(time.second) + u", " +
           DecimalText(time.milliseconds) + u"ms";
}

HeaderFields ComposeHeaderFields(const ReportHeaderFacts& facts) {
    FieldList list;
    AddMachineFields(list, facts);
    AddProcessFields(list, facts);
    // This counts the machine and process fields. Because date/time is always present, addIndex
    // (beforeCrc - 1) is never negative; with 20 such fields it is 19.
    const int beforeCrc = list.Count();
    AddExceptionFields(list, facts);
    return {list.Take(), beforeCrc - 1};
}

}  // namespace brevant::crashreport

namespace brevant::crashreport {

std::u16string DisplayModeText(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel) {
    return DecimalText(width) + u"x" + DecimalText(height) + u", " + DecimalText(bitsPerPixel) + u" bit";
}

std::u16string CollapsedBlanks(std::u16string_view text) {
    std::u16string out;
    for (char16_t unit : text) {
        // A blank is skipped at the start or after another blank, so leading blanks and runs
        // disappear. At most one trailing blank can remain, and the loop below removes it: "
        // Intel   Core " gives "Intel Core".
        if (unit == u' ' && (out.empty() || out.back() == u' ')) continue;
        out += unit;
    }
    while (!out.empty() && out.back() == u' ') out.pop_back();
    return out;
}

std::u16string CompiledWithText(std::string_view compilerVersion, bool is64Bit) {
    const std::string text =
        "MinGW-w64 GCC " + std::string(compilerVersion) + " (" + (is64Bit ? "x86_64" : "i686") + ")";
    // Each byte becomes one char16_t unit.
    return std::u16string(text.begin(), text.end());
}

bool ExecutableOnOtherDrive(std::u16string_view executable, std::u16string_view windowsFolder) {
    // ORing with 0x20 folds ASCII upper case to lower case, so 'C' and 'c' match. Only the first
    // unit is compared, and a text shorter than two units gives false.
    return executable.size() >= 2 && windowsFolder.size() >= 2 && (executable[0] | 0x20) != (windowsFolder[0] | 0x20);
}

}  // namespace brevant::crashreport
