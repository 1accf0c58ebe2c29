/*
 * Prepares the stored report file for the next report: it resolves the file name against the
 * program path, merges the stored reports with the new one, and forms the bytes to write. Stored
 * reports are UTF-8, each starting with "date/time" at the file start or after a CRLF, with the
 * header ending at the first blank line. Merging cuts the newest stored duplicate of the new
 * report and carries its count on into the new header. It also trims the oldest reports once the
 * file is over its limit.
 */
#include "crashreport/report/report_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/path_names.h"
#include "base/utf16_text.h"
#include "crashreport/report/report_text.h"

namespace brevant::crashreport {

namespace {

constexpr std::string_view kReportStart = "date/time";
constexpr std::string_view kNextReport = "\r\ndate/time";

std::vector<std::u16string_view> PathSteps(std::u16string_view path) {
    std::vector<std::u16string_view> steps;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find(u'\\', start);
        // Empty steps are kept: "C:\a\" splits into "C:", "a" and an empty step.
        steps.push_back(path.substr(start, end == path.npos ? path.npos : end - start));
        if (end == path.npos) return steps;
        start = end + 1;
    }
}

std::u16string NormalizedSteps(std::u16string_view path) {
    std::vector<std::u16string_view> kept;
    for (std::u16string_view step : PathSteps(path)) {
        if (step == u"." && !kept.empty()) continue;
        // A ".." removes the step before it, but never the first step (drive or empty root) and
        // never another "..": "C:\a\.\b\..\c" becomes "C:\a\c".
        if (step == u".." && kept.size() > 1 && kept.back() != u"..") {
            kept.pop_back();
            continue;
        }
        kept.push_back(step);
    }
    std::u16string text;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) text += u'\\';
        text += kept[i];
    }
    return text;
}

// The header of a stored report: what lies before its first section.
std::u16string StoredHeader(std::string_view storedReport) {
    const std::size_t end = storedReport.find("\r\n\r\n");
    return FromUtf8(storedReport.substr(0, end));
}

bool IsDuplicate(const std::u16string& oldHeader, const std::u16string& report) {
    for (const char16_t* label : {u"executable", u"current module", u"exception class", u"version"}) {
        if (!SameHeaderField(oldHeader, report, label)) return false;
    }
    // A stored version is enough; without one, the two file date/times must agree as well.
    if (!ReadReportHeaderField(oldHeader, u"version").empty()) return true;
    return SameHeaderField(oldHeader, report, u"exec. date/time") &&
           SameHeaderField(oldHeader, report, u"module date/time");
}

std::int64_t StoredCount(const std::u16string& oldHeader) {
    const std::u16string text = ReadReportHeaderField(oldHeader, u"count");
    std::int64_t count = 0;
    for (char16_t unit : text) {
        // Any non-digit, or a count already past 1000000000 before the next digit, reads as 1;
        // that check keeps the int64 from overflowing. An empty field also reads as 1.
        if (unit < u'0' || unit > u'9' || count > 1000000000) return 1;
        count = count * 10 + (unit - u'0');
    }
    return text.empty() ? 1 : count;
}

std::u16string DuplicateKey(const std::u16string& report, const ReportFileRules& rules) {
    const std::u16string crc = ReadReportHeaderField(report, u"callstack crc");
    // Only a 31-unit crc gives a key. A report with an exception class follows the exception
    // rules, any other follows the freeze rules. Rule value 0, 1 or any other takes the first 9,
    // the first 20 or all 31 units.
    if (crc.size() != 31) return {};
    const bool isException = !ReadReportHeaderField(report, u"exception class").empty();
    if (!(isException ? rules.noDupExcepts : rules.noDupFreezes)) return {};
    switch (isException ? rules.dupExceptDef : rules.dupFreezeDef) {
        case 0:
            return crc.substr(0, 9);
        case 1:
            return crc.substr(0, 20);
        default:
            return crc;
    }
}

// Where the key stands in the stored reports, first to last. A forward search: it finds the
// needle's first character at machine speed, which a search from the end does not.
std::vector<std::size_t> KeyPlaces(const std::string& stored, const std::string& needle) {
    std::vector<std::size_t> places;
    for (std::size_t hit = stored.find(needle); hit != std::string::npos; hit = stored.find(needle, hit + 1))
        places.push_back(hit);
    return places;
}

// Cuts the newest stored duplicate of the report and hands its count on.
void DropDuplicate(std::string& stored, std::u16string& report, const std::u16string& key) {
    const std::vector<std::size_t> places = KeyPlaces(stored, ": " + ToUtf8(key));
    // Newest first: places are walked from the end, and only the first stored report that
    // IsDuplicate accepts is cut.
    for (auto place = places.rbegin(); place != places.rend(); ++place) {
        const std::size_t hit = *place;
        std::size_t start = stored.rfind(kNextReport, hit);
        if (start != std::string::npos) {
            // Skipping the CRLF puts start on "date/time". A hit in the first report finds no CRLF
            // before it and starts at 0. A hit before any report start is passed over.
            start += 2;
        } else if (stored.compare(0, kReportStart.size(), kReportStart) == 0) {
            start = 0;
        }
        if (start == std::string::npos) continue;
        std::size_t end = stored.find(kNextReport, hit);
        // The cut takes the CRLF that leads into the next report, so that report then begins where
        // the cut one did.
        end = end == std::string::npos ? stored.size() : end + 2;
        const std::u16string oldHeader = StoredHeader(std::string_view(stored).substr(start, end - start));
        if (IsDuplicate(oldHeader, report)) {
            // The new count is the stored one plus 1, so the first repeat of a report without a
            // count reads 2.
            InsertHeaderLine(report, u"count", u"callstack crc", DecimalText(StoredCount(oldHeader) + 1));
            stored.erase(start, end - start);
            return;
        }
    }
}

void CutOldestReports(std::string& stored, std::int64_t limit) {
    // Keeps under three quarters of the limit: with limit 1000 the cut runs up to the first report
    // start whose rest is under 750 bytes; if no start qualifies, nothing is cut.
    const std::uint64_t keep = static_cast<std::uint64_t>(limit - limit / 4);
    std::size_t hit = stored.find(kNextReport, 1);
    while (hit != std::string::npos) {
        if (stored.size() - hit < keep) {
            stored.erase(0, hit + 2);
            return;
        }
        hit = stored.find(kNextReport, hit + 1);
    }
}

}  // namespace

std::u16string AbsolutePath(std::u16string_view name, std::u16string_view programPath) {
    std::u16string path(name);
    const bool rooted = !name.empty() && name[0] == u'\\';
    const bool drive = name.size() >= 2 && name[1] == u':';
    // Names shorter than 3 units, or neither rooted nor with a drive, go after the program's
    // folder. A rooted non-UNC name takes the program path's first two units: "\logs\r.txt" with
    // program "C:\app\p.exe" gives "C:\logs\r.txt".
    if (name.size() < 3 || (!rooted && !drive)) {
        path = FolderWithSeparatorOf(programPath) + path;
    } else if (rooted && !(name.size() >= 2 && name[1] == u'\\')) {
        path = std::u16string(programPath.substr(0, 2)) + path;
    }
    return NormalizedSteps(path);
}

std::string MergeStoredReports(std::string stored, std::u16string& report, const ReportFileRules& rules) {
    // Without append, the stored reports are dropped altogether.
    if (!rules.append) return {};
    // The limit is checked against the size before any duplicate is dropped.
    const bool overLimit = rules.sizeLimit > 0 && static_cast<std::int64_t>(stored.size()) > rules.sizeLimit;
    if (!stored.empty()) {
        const std::u16string key = DuplicateKey(report, rules);
        if (!key.empty()) DropDuplicate(stored, report, key);
    }
    if (overLimit) CutOldestReports(stored, rules.sizeLimit);
    return stored;
}

std::size_t UnchangedLength(std::string_view before, std::string_view after) {
    // Block by block first: a file of reports is mostly long runs of equal bytes.
    constexpr std::size_t kBlock = 4096;
    const std::size_t common = std::min(before.size(), after.size());
    std::size_t at = 0;
    while (at + kBlock <= common && std::memcmp(before.data() + at, after.data() + at, kBlock) == 0) at += kBlock;
    while (at < common && before[at] == after[at]) ++at;
    return at;
}

std::string StoredReportBytes(std::u16string_view report) {
    // The trailing CRLF pair puts the next report's "date/time" right after a CRLF, where
    // DropDuplicate and CutOldestReports look for it.
    return ToUtf8(report) + "\r\n\r\n";
}

}  // namespace brevant::crashreport
