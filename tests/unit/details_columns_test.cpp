/*
 * Checks the text-to-table steps of the crash report details view. SplitLines cuts a report text
 * into lines, and FindColumnBreaks finds shared column positions and rewrites the separators it
 * accepts. ApplyColumnSpec parses a column header specification, and FillItems turns lines and
 * breaks into tab-joined rows. ListCellTexts turns a row into the strings a list draws, and
 * RowCellBackground picks a cell colour.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf16_text.h"
#include "crashreport/report/cpu_state_text.h"
#include "crashreport/report/module_list.h"
#include "crashreport/ui/column_breaks.h"
#include "crashreport/ui/details_cells.h"
#include "crashreport/ui/details_rows.h"

namespace brevant::crashreport {
namespace {

// Starts are offsets into the whole text, and lengths leave out the terminator. In the second case
// "bc" starts at 3 after "a\r\n", the ">>" line is a heading, and the empty line between two CRLFs
// has length 0. A trailing CRLF still yields a final empty line, and a lone CR ends a line just as
// CRLF does.
TEST(DetailsColumnsTest, SplitLinesAtCarriageReturnsAndMarksHeadings) {
    struct Expected {
        std::size_t start, length;
        bool heading;
    };
    const struct {
        std::u16string text;
        std::vector<Expected> lines;
    } cases[] = {
        {u"", {}},
        {u"a\r\nbc\r\n>> x\r\n\r\nd", {{0, 1, false}, {3, 2, false}, {7, 4, true}, {13, 0, false}, {15, 1, false}}},
        {u"a\rb", {{0, 1, false}, {2, 1, false}}},
        {u"a\r\n", {{0, 1, false}, {3, 0, false}}},
        {u"a\nb", {{0, 3, false}}},  // only CR ends a line
    };
    for (const auto& c : cases) {
        const std::vector<DetailsLine> lines = SplitLines(c.text);
        // The ASSERT ends the case before the index loop when the counts differ, so c.lines[i] is
        // never read past its end.
        ASSERT_EQ(lines.size(), c.lines.size()) << ToUtf8(c.text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].start, c.lines[i].start) << ToUtf8(c.text) << " line " << i;
            EXPECT_EQ(lines[i].length, c.lines[i].length) << ToUtf8(c.text) << " line " << i;
            EXPECT_EQ(lines[i].heading, c.lines[i].heading) << ToUtf8(c.text) << " line " << i;
        }
    }
}

// Three-module list text shared by the column tests; its third module has an empty version, and
// the text is expected to come out of FindColumnBreaks unchanged with breaks 9, 22 and 34.
std::u16string ModulesText() {
    return ModuleListText({{0x00400000, u"app.exe", u"C:\\Apps\\Sample", u"1.4.0.12"},
                           {0x6f8a0000, u"comctl32.dll", u"C:\\Windows\\SYSTEM32", u"6.10.9.1110"},
                           {0x77480000, u"ntdll.dll", u"C:\\Windows\\SYSTEM32", u""}},
                          8);
}

// FindColumnBreaks gets a copy of the text because it rewrites accepted separators in place, and
// each case checks both the breaks and the rewritten text. In the colon case the colon at 15 and
// the space at 16 form one separator, so the break is 17 and the colon becomes a space. With "ab
// cd" over "ab  d", strict mode returns no break, while the loose mode accepts the break at 3.
TEST(DetailsColumnsTest, FindColumnBreaksOnReportTexts) {
    const struct {
        const char* label;
        std::u16string text;
        bool strict;
        std::vector<int> breaks;
        std::u16string after;  // the text with accepted separators made spaces
    } cases[] = {
        {"registers: a run of separators is one break at its end",
         CpuRegistersText({{u"eax", 0}, {u"eip", 0x4a1b2c}}, 8),
         true,
         {6},
         u"eax   00000000\r\neip   004a1b2c"},
        {"modules", ModulesText(), true, {9, 22, 34}, ModulesText()},
        {"colon followed by a space",
         u"date/time      : x\r\nexecutable     : app.exe",
         true,
         {17},
         u"date/time        x\r\nexecutable       app.exe"},
        {"colon inside a value is no separator", u"a:b c\r\nd:e f", true, {4}, u"a:b c\r\nd:e f"},
        {"bar", u"a|b\r\nc|d", true, {2}, u"a b\r\nc d"},
        {"headings neither lead nor vote",
         u"ab cd\r\n>>xyzzy words\r\nef gh",
         true,
         {3},
         u"ab cd\r\n>>xyzzy words\r\nef gh"},
        {"one real separator: strict refuses", u"ab cd\r\nab  d", true, {}, u"ab cd\r\nab  d"},
        {"one real separator: enough when not strict", u"ab cd\r\nab  d", false, {3}, u"ab cd\r\nab  d"},
        {"only the reference line reaches", u"ab cd ef\r\nab", true, {3, 6}, u"ab cd ef\r\nab"},
        {"padding before a value is not a break",
         u"alpha   1\r\nbeta    22\r\ngamma   333",
         true,
         {8},
         u"alpha   1\r\nbeta    22\r\ngamma   333"},
        {"disagreeing lines", u"ab cd\r\nabxcd", false, {}, u"ab cd\r\nabxcd"},
        {"first and last positions are never breaks", u" a \r\n b ", false, {}, u" a \r\n b "},
        {"empty", u"", false, {}, u""},
    };
    for (const auto& c : cases) {
        std::u16string text = c.text;
        EXPECT_EQ(FindColumnBreaks(text, SplitLines(text), c.strict), c.breaks) << c.label;
        EXPECT_EQ(ToUtf8(text), ToUtf8(c.after)) << c.label;
    }
}

// A leading ^ sets the upper-case flag and a following leading space makes the column
// right-aligned. Both markers are stripped from the caption, so "^ rel." yields an upper-case,
// right-aligned "rel.".
TEST(DetailsColumnsTest, ColumnSpecificationMarkers) {
    using F = ColumnFormat;
    EXPECT_EQ(ApplyColumnSpec(u"^handle|file name| version|path"),
              (std::vector<DetailsColumn>{{u"handle", F::Left, true},
                                          {u"file name", F::Left, false},
                                          {u"version", F::Right, false},
                                          {u"path", F::Left, false}}));
    EXPECT_EQ(ApplyColumnSpec(u"^address|^ rel.| line"),
              (std::vector<DetailsColumn>{
                  {u"address", F::Left, true}, {u"rel.", F::Right, true}, {u"line", F::Right, false}}));
}

// Each break turns the character just before it into a tab. On the trimmed first line "0000 Idle
// 0\t" the spaces at 4 and 11 become tabs, and break 15 lies past its 14 characters. Only columns
// - 1 breaks are used, so with 3 columns " x y" stays joined to "12", and with 1 column lines are
// only trimmed.
TEST(DetailsColumnsTest, FillItemsTrimsAndCutsOnlyInsideTheLineAndForTheColumnsThereAre) {
    const std::u16string text = u"  0000 Idle   0\t\r\n0004 System 12 x y\r\nab";
    const std::vector<DetailsLine> lines = SplitLines(text);
    const std::vector<int> breaks = {5, 12, 15};
    const struct {
        std::size_t columns;
        std::vector<std::u16string> rows;
    } cases[] = {
        // The first line is trimmed before cutting, its tab kept; break 15 is past its end.
        {4, {u"0000\tIdle  \t0\t", u"0004\tSystem\t12\tx y", u"ab"}},
        {3, {u"0000\tIdle  \t0\t", u"0004\tSystem\t12 x y", u"ab"}},
        {1, {u"0000 Idle   0\t", u"0004 System 12 x y", u"ab"}},
    };
    for (const auto& c : cases) {
        std::vector<std::u16string> rows;
        for (const DetailsRow& row : FillItems(text, lines, breaks, c.columns)) {
            EXPECT_EQ(row.forceColor, 0u);
            EXPECT_FALSE(row.title);
            rows.push_back(row.captions);
        }
        EXPECT_EQ(rows, c.rows) << c.columns;
    }
}

// Cells are the trimmed tab-separated parts of the captions, with & doubled and the ^ column
// upper-cased. Surplus parts stay in the last cell with their tabs, a >> heading row keeps only >>
// in its first cell, and trimming leaves U+00A0 in place.
TEST(DetailsColumnsTest, CellTextsAsTheListShowsThem) {
    const std::vector<DetailsColumn> modules = ApplyColumnSpec(u"^handle|file name| version|path");
    const struct {
        const char* label;
        std::u16string captions;
        std::vector<std::u16string> cells;
    } cases[] = {
        {"ampersand doubled, upper-case column",
         u"6f8a0000\tTom&Jerry.dll\t1.0\tC:\\Tom & Jerry",
         {u"6F8A0000", u"Tom&&Jerry.dll", u"1.0", u"C:\\Tom && Jerry"}},
        {"last column takes the rest", u"a\tb\tc\td\te", {u"A", u"b", u"c", u"d\te"}},
        {"missing cells are empty, cells trimmed", u" x \t  y", {u"X", u"y", u"", u""}},
        {"heading row", u">> created by main thread ($1a4) at:", {u">>", u"", u"", u""}},
        {"no-break space survives trimming", u"\u00A0 mov\t", {u"\u00A0 MOV", u"", u"", u""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ListCellTexts({c.captions}, modules), c.cells) << c.label;
    }
}

// The cases pin the colour for each mix of forced colour, column position, column count, selection
// and low-colour mode. Outside low-colour mode, selection lowers each channel by 0x10, so 0xD0D0FF
// becomes 0xC0C0EF, and 0x0A20FF becomes 0x0010EF because its first channel stops at zero.
TEST(DetailsColumnsTest, RowBackgrounds) {
    const struct {
        std::uint32_t forceColor;
        std::size_t column, columns;
        bool selected, lowColour;
        std::uint32_t expected;
    } cases[] = {
        {0, 0, 3, false, false, 0xFFF8F0},        {0, 1, 3, false, false, 0xFFFFFF},
        {0, 2, 3, false, false, 0xF4F4FF},        {0, 3, 7, false, false, 0xFFFFFF},
        {0, 4, 7, false, false, 0xFFF8F0},        {0, 6, 7, false, false, 0xF4F4FF},
        {0, 0, 1, false, false, 0xFFFFFF},  // a single column is not striped
        {0xD0D0FF, 1, 3, false, false, 0xD0D0FF}, {0, 0, 3, true, false, 0xEFE8E0},
        {0, 1, 3, true, false, 0xEFEFEF},         {0xD0D0FF, 2, 3, true, false, 0xC0C0EF},
        {0x0A20FF, 0, 3, true, false, 0x0010EF},  // a channel does not wrap below zero
        {0xD0D0FF, 0, 3, false, true, 0x0000FF},  {0xD0D0FF, 0, 3, true, true, 0x000080},
        {0, 2, 3, false, true, 0xFFFF80},         {0, 2, 3, true, true, 0x808000},
        {0, 0, 3, false, true, 0xC0FFFF},         {0, 0, 3, true, true, 0x008080},
        {0, 1, 3, false, true, 0xFFFFFF},         {0xFFFFFF, 0, 3, true, true, 0xC0C0C0},
        {0x123456, 0, 3, true, true, 0x022446},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RowCellBackground(c.forceColor, c.column, c.columns, c.selected, c.lowColour), c.expected)
            << std::hex << c.forceColor << " column " << c.column << " selected " << c.selected << " low "
            << c.lowColour;
    }
}

}  // namespace
}  // namespace brevant::crashreport
