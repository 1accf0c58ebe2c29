/*
 * Checks how each details tab turns its report text into a DetailsPresentation: the section
 * presenters, the code listing, the automatic presenter for free text, the call-stack block cutter
 * and column classifier, and PresentTab with ChooseCurrentTab. Input comes from the same writers
 * the report uses (CpuRegistersText, ModuleListText, ProcessListText). Expectations compare column
 * captions and each row's tab-joined captions, forced colour and title flag.
 */
#include "crashreport/ui/details_presentations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf16_text.h"
#include "crashreport/report/cpu_state_text.h"
#include "crashreport/report/module_list.h"
#include "crashreport/report/process_list.h"
#include "crashreport/ui/call_stack_columns.h"
#include "crashreport/ui/details_cells.h"

namespace brevant::crashreport {
namespace {

// Reduces a presentation to its column captions so cases can compare plain strings.
std::vector<std::u16string> Captions(const DetailsPresentation& presentation) {
    std::vector<std::u16string> captions;
    for (const DetailsColumn& column : presentation.columns) captions.push_back(column.caption);
    return captions;
}

// Reduces a presentation to each row's tab-joined captions, dropping colours and flags.
std::vector<std::u16string> Rows(const DetailsPresentation& presentation) {
    std::vector<std::u16string> rows;
    for (const DetailsRow& row : presentation.rows) rows.push_back(row.captions);
    return rows;
}

// Five processes for ProcessListText; the first three have no counts and give shorter rows, and
// the fourth field is the one the session column shows, nonzero only for the last two.
std::vector<ProcessEntry> Processes() {
    return {
        {u"Idle", u"", 0x0, 0, -1, 0, 0},
        {u"System", u"", 0x4, 0, -1, 0, 0},
        {u"svchost.exe", u"C:\\Windows\\System32", 0x2f0, 0, 0, 0, 0},
        {u"explorer.exe", u"C:\\Windows", 0x1a4c, 1, 0x20, 512, 300},
        {u"app.exe", u"C:\\Apps\\Sample", 0x2230, 1, 0x20, 61, 38},
    };
}

// Zeroes every sessionId, and the expected presentation then has no session column at all.
std::vector<ProcessEntry> ProcessesWithoutSessions() {
    std::vector<ProcessEntry> entries = Processes();
    for (ProcessEntry& entry : entries) entry.sessionId = 0;
    return entries;
}

// Each case calls a presenter through a function pointer and checks font, header, captions and
// rows, and ShowsList must be true exactly when there are rows. Cells keep the padding of the
// source columns, as in "app.exe     ", and the module without a version gets a cell of spaces.
// Process texts holding only an error heading, or only two columns, give no columns and no rows,
// so the tab stays plain text.
TEST(DetailsPresentationTest, SectionListsCutIntoTheirColumns) {
    using Present = DetailsPresentation (*)(std::u16string_view);
    const struct {
        const char* label;
        Present present;
        std::u16string text;
        bool monospaced;
        std::vector<std::u16string> columns;
        std::vector<std::u16string> rows;
    } cases[] = {
        {"general keeps values with aligned spaces whole",
         PresentGeneral,
         u"executable\tC:\\Program Files\\app.exe\r\nversion\t1.0 beta   2",
         false,
         {u"description", u"value"},
         {u"executable\tC:\\Program Files\\app.exe", u"version\t1.0 beta   2"}},
        {"registers",
         PresentRegisters,
         CpuRegistersText({{u"eax", 0}, {u"eip", 0x4a1b2c}}, 8),
         true,
         {u"reg.", u"content"},
         {u"eax  \t00000000", u"eip  \t004a1b2c"}},
        {"stack dump at fixed positions",
         PresentDump,
         u"0019f5a8  3c 3d 3e 3f 40 41 42 43 - 44 45 46 47 48 49 4a 4b  <=>?@ABCDEFGHIJK\r\n"
         u"0019f5c8  5c 5d 5e 5f 60 61 62 63                            \\]^_`abc",
         true,
         {u"address", u"data - hexadecimal", u"data - chars"},
         {u"0019f5a8 \t3c 3d 3e 3f 40 41 42 43 - 44 45 46 47 48 49 4a 4b \t<=>?@ABCDEFGHIJK",
          u"0019f5c8 \t5c 5d 5e 5f 60 61 62 63                           \t\\]^_`abc"}},
        {"modules",
         PresentModules,
         ModuleListText({{0x00400000, u"app.exe", u"C:\\Apps\\Sample", u"1.4.0.12"},
                         {0x6f8a0000, u"comctl32.dll", u"C:\\Windows\\SYSTEM32", u"6.10.9.1110"},
                         {0x77480000, u"ntdll.dll", u"C:\\Windows\\SYSTEM32", u""}},
                        8),
         false,
         {u"handle", u"file name", u"version", u"path"},
         {u"00400000\tapp.exe     \t1.4.0.12   \tC:\\Apps\\Sample",
          u"6f8a0000\tcomctl32.dll\t6.10.9.1110\tC:\\Windows\\SYSTEM32",
          u"77480000\tntdll.dll   \t           \tC:\\Windows\\SYSTEM32"}},
        {"processes with sessions",
         PresentProcesses,
         ProcessListText(Processes()),
         false,
         {u"id", u"file name", u"session", u"gdi objects", u"user objects", u"priority", u"path"},
         {u"0000\tIdle        \t0\t0  \t0", u"0004\tSystem      \t0\t0  \t0",
          u"02f0\tsvchost.exe \t0\t0  \t0  \t      \tC:\\Windows\\System32",
          u"1a4c\texplorer.exe\t1\t512\t300\tnormal\tC:\\Windows",
          u"2230\tapp.exe     \t1\t61 \t38 \tnormal\tC:\\Apps\\Sample"}},
        {"processes without sessions",
         PresentProcesses,
         ProcessListText(ProcessesWithoutSessions()),
         false,
         {u"id", u"file name", u"gdi objects", u"user objects", u"priority", u"path"},
         {u"0000\tIdle        \t0  \t0", u"0004\tSystem      \t0  \t0",
          u"02f0\tsvchost.exe \t0  \t0  \t      \tC:\\Windows\\System32",
          u"1a4c\texplorer.exe\t512\t300\tnormal\tC:\\Windows",
          u"2230\tapp.exe     \t61 \t38 \tnormal\tC:\\Apps\\Sample"}},
        {"processes that failed are plain text",
         PresentProcesses,
         u">> internal error in GetProcessList",
         false,
         {},
         {}},
        {"processes in two columns are plain text", PresentProcesses, u"0000 Idle\r\n0004 System", false, {}, {}},
    };
    for (const auto& c : cases) {
        const DetailsPresentation presentation = c.present(c.text);
        EXPECT_EQ(presentation.monospaced, c.monospaced) << c.label;
        EXPECT_TRUE(presentation.showHeader) << c.label;
        EXPECT_EQ(Captions(presentation), c.columns) << c.label;
        EXPECT_EQ(Rows(presentation), c.rows) << c.label;
        EXPECT_EQ(presentation.ShowsList(), !c.rows.empty()) << c.label;
    }
}

// PresentModules output goes through ListCellTexts with its own columns, so the doubled & in the
// path is checked together with the handle, file name, version and path order of the cells.
TEST(DetailsPresentationTest, AnAmpersandInAModulePathIsShownOnce) {
    const DetailsPresentation modules =
        PresentModules(ModuleListText({{0x00400000, u"app.exe", u"C:\\Tom & Jerry\\Tools", u"1.0.0.1"},
                                       {0x77480000, u"ntdll.dll", u"C:\\Windows", u"10.0.1"}},
                                      8));
    ASSERT_EQ(modules.rows.size(), 2u);
    // The list view would draw "&&" as one "&".
    EXPECT_EQ(ListCellTexts(modules.rows[0], modules.columns),
              (std::vector<std::u16string>{u"00400000", u"app.exe", u"1.0.0.1", u"C:\\Tom && Jerry\\Tools"}));
}

// The > before an instruction marks the faulting row: only that row gets forced colour 0xD0D0FF,
// and no cell keeps the >. Asm cells start with U+00A0 and a space, a ; comment moves to its own
// column, and a line holding only a ; rule shrinks to "; ". With source line numbers a line column
// appears, padded on the left to four characters and blank where a line has none.
TEST(DetailsPresentationTest, CodeListingMarksTheFaultingRowWithoutItsMarker) {
    const struct {
        const char* label;
        std::u16string text;
        std::vector<std::u16string> columns;
        std::vector<std::u16string> rows;
        std::size_t faultingRow;
    } cases[] = {
        {"plain listing",
         u"00401000   mov    eax,DWORD PTR [ebp+0x8]\r\n"
         u"00401003   call   0x402000 ; Brevant.exe.LaunchTarget\r\n"
         u"00401008 > mov    eax,DWORD PTR [eax]\r\n"
         u"[...]",
         {u"address", u"asm code", u"comments"},
         {u"00401000\t\u00A0 mov    eax,DWORD PTR [ebp+0x8]",
          u"00401003\t\u00A0 call   0x402000 \t; Brevant.exe.LaunchTarget",
          u"00401008\t\u00A0 mov    eax,DWORD PTR [eax]", u"[...]"},
         2},
        {"source lines",
         u"00401000  211   mov    eax,DWORD PTR [ebp+0x8]\r\n"
         u"00401003        call   0x402000\r\n"
         u"                ; ----------------------------\r\n"
         u"00401008 1042 > mov    eax,DWORD PTR [eax]\r\n"
         u"0040100a        ret",
         {u"address", u"line", u"asm code", u"comments"},
         {u"00401000\t 211\t\u00A0 mov    eax,DWORD PTR [ebp+0x8]", u"00401003\t    \t\u00A0 call   0x402000", u"; ",
          u"00401008\t1042\t\u00A0 mov    eax,DWORD PTR [eax]", u"0040100a\t    \t\u00A0 ret"},
         3},
    };
    for (const auto& c : cases) {
        const DetailsPresentation listing = PresentCodeListing(c.text);
        EXPECT_TRUE(listing.monospaced) << c.label;
        EXPECT_EQ(Captions(listing), c.columns) << c.label;
        EXPECT_EQ(Rows(listing), c.rows) << c.label;
        for (std::size_t i = 0; i < listing.rows.size(); ++i) {
            // Every row but the faulting one must have forceColor 0, so the mark cannot spread to
            // neighbouring rows.
            EXPECT_EQ(listing.rows[i].forceColor, i == c.faultingRow ? 0xD0D0FFu : 0u) << c.label << " row " << i;
            for (const std::u16string& cell : ListCellTexts(listing.rows[i], listing.columns)) {
                EXPECT_EQ(cell.find(u'>'), std::u16string::npos) << c.label << " row " << i;
            }
        }
    }
}

// PresentAutomatic chooses between a list and plain text from the text alone. Lines starting with
// + get kAdded, a ! at the start of the first line is dropped and marks that row kMarked, and a
// line starting with spaces has its first space turned into U+00A0. A ^^ first line names columns
// with the ApplyColumnSpec markers and shows the header, while aligned words or tabs give unnamed
// columns without one. {{}} is a single column with default fields.
TEST(DetailsPresentationTest, AutomaticTexts) {
    constexpr std::uint32_t kAdded = 0xFFF8F0, kMarked = 0xF4F4FF;
    // At 81 characters this line counts as long in the ratio cases: five short lines per long one
    // stay text, six make a list.
    const std::u16string longLine(81, u'x');
    const struct {
        const char* label;
        std::u16string text;
        bool monospaced, showHeader;
        std::vector<DetailsColumn> columns;
        std::vector<DetailsRow> rows;
    } cases[] = {
        {"plus and minus lines",
         u"+ added\r\n- removed\r\n  + nested",
         true,
         false,
         {{}},
         {{u"+ added", kAdded}, {u"- removed"}, {u"\u00A0 + nested"}}},
        {"a first line with !", u"!first\r\n+ a", true, false, {{}}, {{u"first", kMarked}, {u"+ a", kAdded}}},
        {"named columns",
         u"^^id\t count\tname\r\n1a\t3\tx\r\n2b\t12",
         false,
         true,
         {{u"id", ColumnFormat::Left, true}, {u"count", ColumnFormat::Right, false}, {u"name"}},
         {{u"1a\t3\tx"}, {u"2b\t12"}}},
        {"aligned words",
         u"alpha   1\r\nbeta    22\r\ngamma   333",
         false,
         false,
         {{}, {}},
         {{u"alpha  \t1"}, {u"beta   \t22"}, {u"gamma  \t333"}}},
        {"tab-separated", u"a\tb\r\nc\td\te", false, false, {{}, {}, {}}, {{u"a\tb"}, {u"c\td\te"}}},
        {"one line stays text", u"the program was closed", false, true, {}, {}},
        {"too many long lines stay text", u"short\r\n" + longLine, false, true, {}, {}},
        {"five short lines per long one are not enough", u"a\r\nb\r\nc\r\nd\r\ne\r\n" + longLine, false, true, {}, {}},
    };
    for (const auto& c : cases) {
        const DetailsPresentation presentation = PresentAutomatic(c.text);
        EXPECT_EQ(presentation.monospaced, c.monospaced) << c.label;
        EXPECT_EQ(presentation.showHeader, c.showHeader) << c.label;
        EXPECT_EQ(presentation.columns, c.columns) << c.label;
        EXPECT_EQ(presentation.rows, c.rows) << c.label;
    }
    // Six short lines per long one make a list.
    EXPECT_TRUE(PresentAutomatic(u"a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n" + longLine).ShowsList());
}

// A thread's stack as the stack walk writes it, with the creator's line after its heading.
const std::u16string kMainThread =
    u"0045a2b0 +34 app.exe Worker  211 +12 TWorkerThread.Execute\r\n"
    u"0040e7c1 +3d app.exe Threads         RunThread\r\n"
    u">> created by explorer ($2) at:\r\n"
    u"0045a0f4 +10 app.exe Worker   87  +3 TWorkerThread.Start";

// CutCallStackBlocks starts a new block at each ">> created by" heading, so the creator frames
// split off from the thread's own frames. The second call shows that such a heading directly after
// another heading stays in the first block.
TEST(DetailsCallStacksTest, BlocksAreCutAtCreatorHeadingsAndClassified) {
    const std::vector<CallStackBlock> blocks = CutCallStackBlocks(u">> main thread ($1a4):\r\n" + kMainThread);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(ToUtf8(blocks[0].text),
              ToUtf8(u">> main thread ($1a4):\r\n0045a2b0 +34 app.exe Worker  211 +12 TWorkerThread.Execute\r\n"
                     u"0040e7c1 +3d app.exe Threads         RunThread"));
    EXPECT_EQ(ToUtf8(blocks[1].text),
              ToUtf8(u">> created by explorer ($2) at:\r\n0045a0f4 +10 app.exe Worker   87  +3 TWorkerThread.Start"));
    // A creator heading right after another heading does not start a block.
    EXPECT_EQ(CutCallStackBlocks(u">> x\r\n>> created by y\r\n00401000 a").size(), 1u);

    // Each case sets text and lines itself before ClassifyColumns, which fills breaks and the
    // index of the cell each kind of column starts at, with -1 for absent. With breaks {9, 13, 16,
    // 24, 31, 34} the cells are address, +10, my, app.exe, Main, 12, Run. So the module starts at
    // cell 2, the unit at 4, the line at 5, and there is no relative line.
    const struct {
        const char* label;
        std::u16string text;
        std::vector<int> breaks;
        int relAddr, module, unit, line, relLine, func;
    } cases[] = {
        {"full line", blocks[0].text, {9, 13, 21, 29, 33, 37}, 1, 2, 3, 4, 5, 6},
        {"one creator line", blocks[1].text, {9, 13, 21, 30, 34, 37}, 1, 2, 3, 4, 5, 6},
        {"a module name with a space, no relative line",
         u"00401000 +10 my app.exe Main   12 Run\r\n00402000 +2c my lib.dll Unit2   7 Func2",
         {9, 13, 16, 24, 31, 34},
         1,
         2,
         4,
         5,
         -1,
         6},
        {"no line numbers",
         u"0040e7c1 +3d app.exe   Threads RunThread\r\n77f01000 +10 ntdll.dll Rtl     KiUserExceptionDispatcher",
         {9, 13, 23, 31},
         1,
         2,
         3,
         -1,
         -1,
         4},
        {"no relative addresses, unknown names",
         u"00401000 a-b c-d e-f\r\n00402000 g-h i-j k-l",
         {9, 13, 17},
         -1,
         1,
         2,
         -1,
         -1,
         3},
        {"address only", u"00401000\r\n00402000", {}, -1, -1, -1, -1, -1, -1},
    };
    for (const auto& c : cases) {
        CallStackBlock block;
        block.text = c.text;
        block.lines = SplitLines(block.text);
        ClassifyColumns(block);
        EXPECT_EQ(block.breaks, c.breaks) << c.label;
        EXPECT_EQ(block.relAddrCol, c.relAddr) << c.label;
        EXPECT_EQ(block.moduleCol, c.module) << c.label;
        EXPECT_EQ(block.unitCol, c.unit) << c.label;
        EXPECT_EQ(block.lineCol, c.line) << c.label;
        EXPECT_EQ(block.relLineCol, c.relLine) << c.label;
        EXPECT_EQ(block.funcCol, c.func) << c.label;
    }
}

// PresentCallStacks puts all blocks under one header built only from the columns the text has,
// compared here as captions joined by |. Thread headings get kHeading and title true, while
// creator headings, blank separator lines and internal errors get kHeading but no title. Frames
// without line numbers leave empty line cells before the function, and a module name with a space
// fills one cell up to the unit.
TEST(DetailsCallStacksTest, RowsFollowTheTextUnderOneHeader) {
    constexpr std::uint32_t kHeading = 0xFFFFFF;
    const std::u16string fullHeader = u"address|rel.|module|unit|line|rel.|function";
    const struct {
        const char* label;
        std::u16string text;
        std::u16string header;
        std::vector<DetailsRow> rows;
    } cases[] = {
        {"several threads",
         u">> main thread ($1a4):\r\n" + kMainThread +
             u"\r\n\r\n>> worker ($2b8):\r\n0045b000 +10 app.exe Worker   90  +1 TWorkerThread.Run",
         fullHeader,
         {{u">> main thread ($1a4):", kHeading, true},
          {u"0045a2b0\t+34\tapp.exe\tWorker\t211\t+12\tTWorkerThread.Execute"},
          {u"0040e7c1\t+3d\tapp.exe\tThreads\t\t\tRunThread"},
          {u">> created by explorer ($2) at:", kHeading, false},
          {u"0045a0f4\t+10\tapp.exe\tWorker\t87\t+3\tTWorkerThread.Start"},
          {u"", kHeading, false},
          {u">> worker ($2b8):", kHeading, true},
          {u"0045b000\t+10\tapp.exe\tWorker\t90\t+1\tTWorkerThread.Run"}}},
        {"a module cell runs up to the unit",
         u">> main thread ($1a4):\r\n00401000 +10 my app.exe Main   12 Run\r\n00402000 +2c my lib.dll Unit2   7 Func2",
         u"address|rel.|module|unit|line|function",
         {{u">> main thread ($1a4):", kHeading, true},
          {u"00401000\t+10\tmy app.exe\tMain\t12\tRun"},
          {u"00402000\t+2c\tmy lib.dll\tUnit2\t7\tFunc2"}}},
        {"an internal error is no title",
         u">> internal error in GetThreadStack",
         u"address",
         {{u">> internal error in GetThreadStack", kHeading, false}}},
    };
    for (const auto& c : cases) {
        const DetailsPresentation presentation = PresentCallStacks(c.text);
        std::u16string header;
        for (const DetailsColumn& column : presentation.columns)
            header += (header.empty() ? u"" : u"|") + column.caption;
        EXPECT_EQ(ToUtf8(header), ToUtf8(c.header)) << c.label;
        EXPECT_FALSE(presentation.monospaced) << c.label;
        ASSERT_EQ(presentation.rows.size(), c.rows.size()) << c.label;
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(ToUtf8(presentation.rows[i].captions), ToUtf8(c.rows[i].captions)) << c.label << " row " << i;
            EXPECT_EQ(presentation.rows[i].forceColor, c.rows[i].forceColor) << c.label << " row " << i;
            EXPECT_EQ(presentation.rows[i].title, c.rows[i].title) << c.label << " row " << i;
        }
    }
    // Address and relative address are upper-case columns; line and relative line right-aligned.
    const std::vector<DetailsColumn> columns = PresentCallStacks(kMainThread).columns;
    // kMainThread alone, without a leading heading, still yields all seven columns, and the ASSERT
    // guards the index reads below.
    ASSERT_EQ(columns.size(), 7u);
    EXPECT_TRUE(columns[0].upperCase && columns[1].upperCase && !columns[2].upperCase);
    EXPECT_EQ(columns[4].format, ColumnFormat::Right);
    EXPECT_EQ(columns[5].format, ColumnFormat::Right);
}

// The snapshot holds one general pair and three named tabs. By the expected results, index 0 is
// the general list with one row, 1 the call stack with seven columns, 2 the process tab whose
// error text becomes a single heading row, 3 the registers list, and -1 no list at all.
TEST(DetailsPresentationTest, PresentTabFollowsTheChosenKind) {
    DetailsSnapshot report{{{u"executable", u"app.exe"}},
                           {{u"main thread ($1a4):", kMainThread},
                            {u"processes", u">> internal error in GetProcessList"},
                            {u"cpu registers", CpuRegistersText({{u"eax", 0}, {u"eip", 0x4a1b2c}}, 8)}}};
    EXPECT_EQ(PresentTab(ChooseCurrentTab(0, report)).rows.size(), 1u);
    EXPECT_EQ(PresentTab(ChooseCurrentTab(1, report)).columns.size(), 7u);
    // The internal error is shown as a call-stack heading rather than as a process list.
    EXPECT_EQ(PresentTab(ChooseCurrentTab(2, report)).rows.size(), 1u);
    EXPECT_EQ(Captions(PresentTab(ChooseCurrentTab(3, report))), (std::vector<std::u16string>{u"reg.", u"content"}));
    EXPECT_FALSE(PresentTab(ChooseCurrentTab(-1, report)).ShowsList());
}

}  // namespace
}  // namespace brevant::crashreport
