/*
 * Tests the pure functions that turn a crash report's header and section lists into the details
 * view's tabs. SnapshotOf copies two CrashFields lists into a DetailsSnapshot. DetailsTabNames and
 * IsLeakReport derive the tab captions from that snapshot. PlanTabReconciliation turns the
 * existing and wanted captions into deletions and insertions, and ChooseCurrentTab maps a selected
 * tab back to its section text and presentation kind. Most tests run a table of cases and tag each
 * failure with its label or tab index.
 */
#include "crashreport/ui/details_tabs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf16_text.h"
#include "crashreport/report/crash_fields.h"

namespace brevant::crashreport {
namespace {

using Names = std::vector<std::u16string>;

// The header starts with "date/time", so IsLeakReport is false and DetailsTabNames puts "general"
// and a call-stack tab before the sections.
DetailsSnapshot NormalReport(std::vector<DetailsField> sections) {
    return {{{u"date/time", u"2024-05-01"}, {u"executable", u"app.exe"}}, std::move(sections)};
}

// The first header field is "allocation number", which makes this a leak report whose tabs are
// only its section names.
DetailsSnapshot LeakReport(std::vector<DetailsField> sections) {
    return {{{u"allocation number", u"17"}, {u"size", u"64"}}, std::move(sections)};
}

TEST(DetailsTabsTest, TheSnapshotCopiesBothListsInOrder) {
    RefPtr<CrashFields> header = CrashFields::Create();
    RefPtr<CrashFields> sections = CrashFields::Create();
    // Each list gets AcceptData before any Add, the order this test keeps.
    header->AcceptData();
    sections->AcceptData();
    header->Add(u"date/time", u"2026-12-13");
    header->Add(u"exception class", u"EAccessViolation");
    sections->Add(u"main thread ($1f4):", u"0040100a +00a crash.exe main 12");
    sections->Add(u"modules", u"00400000 crash.exe");
    // The checks read index 1 of the header and both ends of the sections, so they prove order as
    // well as count.
    const DetailsSnapshot snapshot = SnapshotOf(*header, *sections);
    ASSERT_EQ(snapshot.header.size(), 2u);
    EXPECT_EQ(snapshot.header[1].name, u"exception class");
    EXPECT_EQ(snapshot.header[1].content, u"EAccessViolation");
    ASSERT_EQ(snapshot.sections.size(), 2u);
    EXPECT_EQ(snapshot.sections[0].name, u"main thread ($1f4):");
    EXPECT_EQ(snapshot.sections[1].content, u"00400000 crash.exe");
}

// One leading thread section gives "call stack", several consecutive ones merge into "call
// stacks", and "cpu registers" and "disassembling" become "cpu regs" and "disasm". A "$" title
// after other sections stays an ordinary tab.
TEST(DetailsTabsTest, TabListFollowsTheReportsSections) {
    const struct {
        const char* label;
        DetailsSnapshot report;
        Names tabs;
    } cases[] = {
        {"one thread",
         NormalReport(
             {{u"main thread ($1a4):", u"x"}, {u"modules", u"m"}, {u"cpu registers", u"r"}, {u"disassembling", u"d"}}),
         {u"general", u"call stack", u"modules", u"cpu regs", u"disasm"}},
        {"several threads",
         NormalReport({{u"main thread ($1a4):", u"x"},
                       {u"worker ($2b8):", u"y"},
                       {u"idle ($3c0):", u"z"},
                       {u"stack dump", u"s"}}),
         {u"general", u"call stacks", u"stack dump"}},
        {"a later thread title is an ordinary tab",
         NormalReport({{u"main thread ($1a4):", u"x"}, {u"modules", u"m"}, {u"locks $2", u"l"}}),
         {u"general", u"call stack", u"modules", u"locks $2"}},
        {"no sections yet", NormalReport({}), {u"general", u"call stack"}},
        {"leak report with its memory dump",
         LeakReport({{u"memory dump", u"d"}, {u"allocation stack", u"s"}}),
         {u"memory dump", u"allocation stack"}},
        {"leak report without memory dump",
         LeakReport({{u"call stack", u"s"}, {u"modules", u"m"}}),
         {u"call stack", u"modules"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DetailsTabNames(c.report), c.tabs) << c.label;
        // A report counts as a leak exactly when its first tab is not "general".
        EXPECT_EQ(IsLeakReport(c.report), c.tabs[0] != u"general") << c.label;
    }
    // Only the first header field makes a leak report.
    EXPECT_FALSE(IsLeakReport({{{u"date/time", u"x"}, {u"allocation number", u"1"}}, {}}));
    // The match on the first header name ignores case.
    EXPECT_TRUE(IsLeakReport({{{u"Allocation Number", u"1"}}, {}}));
}

// In "second thread arrives", index 1 ("call stack") is deleted, then "call stacks" goes in at 1
// and "cpu regs" at 3. Both are positions in the wanted list, applied after the deletions.
// Deletions run from highest index down ({2, 1}), so earlier indices stay valid. Names match on
// their first 260 characters, so a 300-character existing name equals its 260-character prefix.
TEST(DetailsTabsTest, ReconciliationDeletesLastToFirstThenInsertsAtListPositions) {
    const struct {
        const char* label;
        Names existing, wanted;
        std::vector<std::size_t> deletions;
        std::vector<TabInsertion> insertions;
    } cases[] = {
        {"unchanged", {u"general", u"call stack"}, {u"general", u"call stack"}, {}, {}},
        {"first fill", {}, {u"general", u"call stack"}, {}, {{0, u"general"}, {1, u"call stack"}}},
        {"second thread arrives",
         {u"general", u"call stack", u"modules"},
         {u"general", u"call stacks", u"modules", u"cpu regs"},
         {1},
         {{1, u"call stacks"}, {3, u"cpu regs"}}},
        {"several gone", {u"a", u"b", u"c", u"d"}, {u"a", u"d"}, {2, 1}, {}},
        {"control's text is cut at 260", {std::u16string(300, u'x')}, {std::u16string(260, u'x')}, {}, {}},
    };
    for (const auto& c : cases) {
        const TabReconciliation plan = PlanTabReconciliation(c.existing, c.wanted);
        EXPECT_EQ(plan.deletions, c.deletions) << c.label;
        EXPECT_EQ(plan.insertions, c.insertions) << c.label;
        // Changes() is true exactly when the plan has any deletion or insertion.
        EXPECT_EQ(plan.Changes(), !c.deletions.empty() || !c.insertions.empty()) << c.label;
    }
}

TEST(DetailsTabsTest, CurrentTabTextAndPresentationOfANormalReport) {
    const DetailsSnapshot report = NormalReport({{u"main thread ($1a4):", u"A1\r\nA2"},
                                                 {u"worker ($2b8):", u"B1"},
                                                 {u"cpu registers", u"eax = 00000000"},
                                                 {u"disassembling", u"D"},
                                                 {u"processes", u"P"},
                                                 {u"memory info", u"M"},
                                                 {u"modules", u">> will be listed"},
                                                 {u"hardware", u">> internal error in GetHardware"}});
    using Kind = DetailsPresentationKind;
    const struct {
        int tab;
        int logical;
        std::u16string text;
        Kind kind;
    } cases[] = {
        {-1, -1, u"", Kind::None},
        {0, 0, u"date/time\t2024-05-01\r\nexecutable\tapp.exe", Kind::General},
        {1, 1, u">> main thread ($1a4):\r\nA1\r\nA2\r\n\r\n>> worker ($2b8):\r\nB1", Kind::CallStacks},
        {2, 2, u"eax = 00000000", Kind::Registers},
        {3, 3, u"D", Kind::CodeListing},
        {4, 4, u"P", Kind::Processes},
        {5, 5, u"M", Kind::Automatic},
        {6, 6, u">> will be listed", Kind::Automatic},
        {7, 7, u">> internal error in GetHardware", Kind::CallStacks},
        {8, 8, u"", Kind::None},  // past the sections
    };
    // Eight tabs: "general", one merged "call stacks" for both threads, then the six other
    // sections.
    const Names tabs = DetailsTabNames(report);
    ASSERT_EQ(tabs.size(), 8u);
    for (const auto& c : cases) {
        // Tab 0 joins header fields as name, tab, content, with CRLF between fields. Tab 1 joins
        // threads as ">> title" CRLF content, with a blank line between threads. "memory info" and
        // ">> will be listed" map to Automatic, while ">> internal error" content maps to
        // CallStacks. Tab -1 and tab 8, past the sections, give None and empty text.
        const CurrentTabContent content = ChooseCurrentTab(c.tab, report);
        EXPECT_EQ(content.logicalIndex, c.logical) << c.tab;
        EXPECT_EQ(ToUtf8(content.text), ToUtf8(c.text)) << c.tab;
        EXPECT_EQ(content.presentation, c.kind) << c.tab;
    }
}

// A leak report has no "general" tab, so its logical index is the tab plus one: tab 0 is logical
// 1. A lone leak "call stack" section still gets the ">> call stack" heading and CallStacks. Any
// "memory dump" or "stack dump" section is shown as Dump. With no sections, tab 1 of a normal
// report is still an empty call stack.
TEST(DetailsTabsTest, CurrentTabOfLeakAndSingleThreadReports) {
    using Kind = DetailsPresentationKind;
    const struct {
        const char* label;
        DetailsSnapshot report;
        int tab;
        int logical;
        std::u16string text;
        Kind kind;
    } cases[] = {
        {"leak: first tab is the memory dump", LeakReport({{u"memory dump", u"X"}, {u"modules", u"Mo"}}), 0, 1, u"X",
         Kind::Dump},
        {"leak: modules", LeakReport({{u"memory dump", u"X"}, {u"modules", u"Mo"}}), 1, 2, u"Mo", Kind::Modules},
        {"leak: first tab is the call stack", LeakReport({{u"call stack", u"S"}, {u"modules", u"Mo"}}), 0, 1,
         u">> call stack\r\nS", Kind::CallStacks},
        {"leak: after the call stack", LeakReport({{u"call stack", u"S"}, {u"modules", u"Mo"}}), 1, 2, u"Mo",
         Kind::Modules},
        {"one thread", NormalReport({{u"main thread ($1a4):", u"A"}, {u"stack dump", u"SD"}}), 1, 1,
         u">> main thread ($1a4):\r\nA", Kind::CallStacks},
        {"one thread: next section", NormalReport({{u"main thread ($1a4):", u"A"}, {u"stack dump", u"SD"}}), 2, 2,
         u"SD", Kind::Dump},
        {"memory dump of a normal report", NormalReport({{u"main ($1):", u"A"}, {u"memory dump", u"MD"}}), 2, 2, u"MD",
         Kind::Dump},
        {"no sections", NormalReport({}), 1, 1, u"", Kind::CallStacks},
    };
    for (const auto& c : cases) {
        const CurrentTabContent content = ChooseCurrentTab(c.tab, c.report);
        EXPECT_EQ(content.logicalIndex, c.logical) << c.label;
        EXPECT_EQ(ToUtf8(content.text), ToUtf8(c.text)) << c.label;
        EXPECT_EQ(content.presentation, c.kind) << c.label;
    }
}

}  // namespace
}  // namespace brevant::crashreport
