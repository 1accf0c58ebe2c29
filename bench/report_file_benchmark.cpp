// Saving a report into bugreport.txt: the whole step the crash reporter takes once the file is
// open (read it, cut out the duplicate or trim the oldest reports, write what changed) against a
// plain append of the same report, both into a file of 100 kB that holds 50 reports. A Windows
// program, run under Wine as the crash reporter is: the file calls cost what they cost there.
//
//   report_file_benchmark FOLDER

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/utf16_text.h"
#include "base/win32/wide_text.h"
#include "crashreport/delivery/win32/report_file_saving.h"
#include "crashreport/report/report_file.h"

namespace brevant::crashreport {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kStoredReports = 50;
constexpr int kRounds = 200;

// A report of about 2 kB: header, a call stack and a stack dump, told apart by its crc.
std::u16string Report(int number) {
    const std::u16string id = DecimalText(100000 + number);
    std::u16string report = u"date/time          : 2026-12-14, 10:00:00, 000ms\r\n"
                            u"executable         : app.exe\r\nversion            : 1.0\r\n"
                            u"callstack crc      : $0" +
                            id + u"0, $00000002, $00000003\r\nexception class    : EAccessViolation\r\n"
                                 u"exception message  : Access violation at address 00401234.\r\n\r\n"
                                 u"main thread ($1f0):\r\n";
    for (int frame = 0; frame < 17; ++frame)
        report += u"00401234 +012 app.exe  unit" + id + u".cpp   " + DecimalText(frame) + u" +3 Function" +
                  DecimalText(frame) + u"\r\n";
    for (int row = 0; row < 11; ++row)
        report += u"0019f5a8  3c 3d 3e 3f 40 41 42 43 - 44 45 46 47 48 49 4a 4b  <=>?@ABCDEFGHIJK\r\n";
    return report;
}

HANDLE Open(const std::string& path, DWORD access, DWORD disposition) {
    return CreateFileW(ToWide(FromUtf8(path)).c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void Write(HANDLE file, const std::string& bytes) {
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written != bytes.size())
        std::abort();
}

// The file put back as a bugreport.txt written some time ago is: on the disk. (A cut right after
// the write waits for the file system's journal to take the data, which would be measured too.)
void WriteWholeFile(const std::string& path, const std::string& bytes) {
    HANDLE file = Open(path, GENERIC_WRITE, CREATE_ALWAYS);
    Write(file, bytes);
    FlushFileBuffers(file);
    CloseHandle(file);
}

// The crash reporter's way: the file opened as it opens it, then its own saving step.
void SaveMerged(const std::string& path, const std::u16string& report, const ReportFileRules& rules) {
    HANDLE file = Open(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    if (!SaveIntoOpenReportFile(file, report, rules)) std::abort();
    CloseHandle(file);
}

// The baseline: the report's bytes added at the end.
void Append(const std::string& path, const std::u16string& report) {
    HANDLE file = Open(path, FILE_APPEND_DATA, OPEN_ALWAYS);
    Write(file, StoredReportBytes(report));
    CloseHandle(file);
}

std::size_t FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(ToWide(FromUtf8(path)).c_str(), GetFileExInfoStandard, &data)) return 0;
    return data.nFileSizeLow;
}

// The median over the rounds of the time per step, in microseconds, of `steps` steps in a row;
// the file is put back before each round.
template <typename Step>
double MedianMicroseconds(const std::string& path, const std::string& original, int rounds, int steps, Step step) {
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        WriteWholeFile(path, original);
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < steps; ++i) step(i);
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / steps);
    }
    std::nth_element(times.begin(), times.begin() + rounds / 2, times.end());
    return times[rounds / 2];
}

template <typename Step>
double MedianMicroseconds(const std::string& path, const std::string& original, Step step) {
    return MedianMicroseconds(path, original, kRounds, 1, [&](int) { step(); });
}

}  // namespace

}  // namespace brevant::crashreport

int main(int argc, char** argv) {
    using namespace brevant;
    using namespace brevant::crashreport;
    if (argc != 2) {
        std::fprintf(stderr, "usage: report_file_benchmark FOLDER\n");
        return 2;
    }
    const std::string path = std::string(argv[1]) + "\\bugreport.txt";
    std::string original;
    for (int i = 0; i < kStoredReports; ++i) original += StoredReportBytes(Report(i));
    ReportFileRules rules;
    rules.sizeLimit = 100 * 1024;
    std::printf("bugreport.txt of %s bytes with %d reports, limit %s bytes\n", std::to_string(original.size()).c_str(),
                kStoredReports, std::to_string(rules.sizeLimit).c_str());

    const std::u16string duplicate = Report(kStoredReports / 2), fresh = Report(kStoredReports);
    WriteWholeFile(path, original);
    SaveMerged(path, duplicate, rules);
    const bool merged = FileSize(path) < original.size() + StoredReportBytes(duplicate).size();
    const double append = MedianMicroseconds(path, original, [&] { Append(path, fresh); });
    const double cutOut = MedianMicroseconds(path, original, [&] { SaveMerged(path, duplicate, rules); });
    const double trimmed = MedianMicroseconds(path, original, [&] { SaveMerged(path, fresh, rules); });
    ReportFileRules noLimit = rules;
    noLimit.sizeLimit = 0;
    const double added = MedianMicroseconds(path, original, [&] { SaveMerged(path, fresh, noLimit); });
    // A run of new reports: the file is trimmed once it is over the limit, and then grows again.
    constexpr int kRun = 50;
    std::vector<std::u16string> run;
    for (int i = 0; i < kRun; ++i) run.push_back(Report(1000 + i));
    const double appendedRun =
        MedianMicroseconds(path, original, kRounds / 10, kRun, [&](int i) { Append(path, run[i]); });
    const double savedRun =
        MedianMicroseconds(path, original, kRounds / 10, kRun, [&](int i) { SaveMerged(path, run[i], rules); });
    DeleteFileW(ToWide(FromUtf8(path)).c_str());
    if (!merged) {
        std::printf("the duplicate was not cut out: the measurement would not be of merging\n");
        return 1;
    }
    std::printf("  plain append:                    %8.1f us\n", append);
    std::printf("  a duplicate cut out and counted: %8.1f us  ratio %.2f (goal 3)\n", cutOut, cutOut / append);
    std::printf("  a new report, oldest trimmed:    %8.1f us  ratio %.2f (goal 3)\n", trimmed, trimmed / append);
    std::printf("  a new report added at the end:   %8.1f us  ratio %.2f\n", added, added / append);
    std::printf("  %d new reports in a row, each saved (trimmed when over the limit): %.1f us each against %.1f us "
                "appended; ratio %.2f (goal 3)\n",
                kRun, savedRun, appendedRun, savedRun / appendedRun);
    return 0;
}
