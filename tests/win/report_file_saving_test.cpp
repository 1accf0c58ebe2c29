/*
 * Tests how a report is saved into a report file that is already open, by comparing the file
 * afterwards with bytes built from StoredReportBytes and MergeStoredReports. Report builds
 * numbered reports, and StoredReports joins the stored form of the first few. SaveInto writes
 * given bytes to a scratch file, opens it as the reporter does, saves into the handle and reads
 * the whole file back. One test covers saves that leave the file shorter, where the old tail must
 * be cut off. The other covers appending a new report and saving one that is already stored.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/utf16_text.h"
#include "base/win32/wide_text.h"
#include "crashreport/delivery/win32/report_file_saving.h"
#include "launcher/win32/win32_platform.h"
#include "scratch_folder.h"

namespace brevant::crashreport {
namespace {

// A report of about 1 kB, told apart from the others by its number.
std::u16string Report(int number) {
    // The number goes into the callstack crc field, so different numbers give different reports
    // while the same number gives an identical text, which the second test saves as a repeat.
    // Single-digit numbers keep the field as wide as the others.
    std::u16string report = u"date/time          : 2026-12-14, 10:00:00, 000ms\r\nexecutable         : app.exe\r\n"
                            u"callstack crc      : $0000000" +
                            DecimalText(number) + u", $00000002, $00000003\r\nexception class    : EAccessViolation\r\n\r\n";
    // The twelve stack rows give every report the same bulk, so eight stored reports are large
    // enough for half their size to be a limit that bites.
    for (int row = 0; row < 12; ++row) report += u"00401234 +012 app.exe  unit.cpp   12 +3 Function\r\n";
    return report;
}

// Saves as the crash reporter does after opening the file; returns what the file holds then.
std::string SaveInto(ScratchFolder& folder, const std::string& stored, const std::u16string& report,
                     const ReportFileRules& rules) {
    const std::u16string path = folder.WriteFile(u"bugreport.txt", stored);
    // Share mode 0 with OPEN_ALWAYS matches the reporter's own opening; SaveIntoOpenReportFile
    // works only through this handle, so any shortening of the file has to happen through it.
    HANDLE file = CreateFileW(ToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SaveIntoOpenReportFile(file, report, rules));
    CloseHandle(file);
    // The file is read after CloseHandle, so the result shows its final length and not just the
    // bytes written.
    return Win32FileSystem().ReadWholeFile(path);
}

std::string StoredReports(int count) {
    std::string stored;
    // Reports are stored in number order, so StoredReports(n) is a prefix of StoredReports(8),
    // which the repeat check relies on.
    for (int i = 1; i <= count; ++i) stored += StoredReportBytes(Report(i));
    return stored;
}

TEST(ReportFileSavingTest, AFileThatShrinksEndsWhereItsNewContentEnds) {
    ScratchFolder folder;
    const std::string stored = StoredReports(8);
    const std::u16string report = Report(9);

    ReportFileRules replacing;
    // With append off, the eight old reports give way to one, so the file must end right after
    // that single report's bytes.
    replacing.append = false;
    EXPECT_EQ(SaveInto(folder, stored, report, replacing), StoredReportBytes(report));

    ReportFileRules trimming;
    // The limit is half the stored size, which the eight reports exceed, so older reports are
    // dropped before the new one is added.
    trimming.sizeLimit = static_cast<std::int64_t>(stored.size()) / 2;
    std::u16string expectedReport = report;
    // MergeStoredReports gets a copy, so report itself is unchanged when its bytes are appended
    // after the merged part.
    const std::string expected = MergeStoredReports(stored, expectedReport, trimming) + StoredReportBytes(report);
    // Checks the premise: if trimming did not shorten the file, the test would not cover a
    // shrinking file.
    ASSERT_LT(expected.size(), stored.size());
    EXPECT_EQ(SaveInto(folder, stored, report, trimming), expected);
}

TEST(ReportFileSavingTest, AFileThatGrowsOrStaysKeepsItsReportsInOrder) {
    ScratchFolder folder;
    const std::string stored = StoredReports(8);
    // A new report goes after all eight stored ones, which stay unchanged.
    EXPECT_EQ(SaveInto(folder, stored, Report(9), ReportFileRules{}), stored + StoredReportBytes(Report(9)));

    // A duplicate moves to the end with its count: the file grows by the count line only.
    const std::string saved = SaveInto(folder, stored, Report(4), ReportFileRules{});
    // Reports 1 to 3 followed by 5 to 8, that is, the stored bytes with the fourth report's span
    // cut out.
    const std::string withoutFourth = StoredReports(3) + stored.substr(StoredReports(4).size());
    EXPECT_EQ(saved.substr(0, withoutFourth.size()), withoutFourth);
    // The search starts after that prefix, so the count line must belong to the moved report.
    EXPECT_NE(saved.find("count              : 2", withoutFourth.size()), std::string::npos);
    EXPECT_GE(saved.size(), stored.size());
}

}  // namespace
}  // namespace brevant::crashreport
