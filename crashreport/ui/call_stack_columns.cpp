/*
 * Lays out the call-stack tab. CutCallStackBlocks splits the text at "created" headings,
 * ClassifyColumns gives each block's column numbers their roles, and PresentCallStacks builds one
 * header from every role any block uses and one row per line. Blocks are classified on their own,
 * so their breaks may differ; a row leaves empty cells for roles its block lacks.
 */
#include "crashreport/ui/call_stack_columns.h"

#include <algorithm>
#include <array>
#include <functional>

#include "base/letter_case.h"
#include "base/utf16_text.h"

namespace brevant::crashreport {

namespace {

bool IsOrdinaryLine(std::u16string_view line) {
    return !line.empty() && !line.starts_with(u">>");
}

CallStackBlock BlockOfLines(std::u16string_view text, const std::vector<DetailsLine>& lines, std::size_t first,
                            std::size_t end) {
    // The block runs from the first line's start to the end of line end − 1, without the line
    // break after it; re-splitting makes the line starts relative to the block text.
    const std::size_t from = lines[first].start;
    const std::size_t to = lines[end - 1].start + lines[end - 1].length;
    CallStackBlock block;
    block.text = text.substr(from, to - from);
    block.lines = SplitLines(block.text);
    return block;
}

// Where a column's text starts and ends in a line (0-based, end exclusive), unclamped.
std::size_t ColumnStart(const std::vector<int>& breaks, int column) {
    // Break k − 1 holds the index right after a separator, where column k begins.
    return column <= 0 ? 0 : static_cast<std::size_t>(breaks[static_cast<std::size_t>(column) - 1]);
}
std::size_t ColumnEnd(std::u16string_view line, const std::vector<int>& breaks, int column) {
    const std::size_t index = static_cast<std::size_t>(column);
    // A column ends one before the next break, on the separator; the last column runs to the
    // line's end.
    return index < breaks.size() ? static_cast<std::size_t>(breaks[index]) - 1 : line.size();
}

std::u16string_view Span(std::u16string_view line, std::size_t from, std::size_t to) {
    if (from >= line.size() || to <= from) return {};
    return TrimControlsAndBlanks(line.substr(from, to - from));
}

// Every line that reaches the column passes the test with its cell.
bool EveryCellIs(const CallStackBlock& block, int column, const std::function<bool(std::u16string_view)>& test) {
    const std::size_t start = ColumnStart(block.breaks, column);
    for (const DetailsLine& line : block.lines) {
        // Headings and lines ending before the column starts do not vote, so a column no line
        // reaches passes any test.
        if (line.heading || line.length <= start) continue;
        if (!test(ColumnCell(line.In(block.text), block.breaks, column))) return false;
    }
    return true;
}

bool IsHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool IsRelativeAddress(std::u16string_view cell) {
    return cell.starts_with(u'+') && std::all_of(cell.begin() + 1, cell.end(), IsHexDigit);
}

// Cells are trimmed, so the spaces before the number are gone; a line without a line number
// leaves the cell empty.
bool IsLineNumber(std::u16string_view cell) {
    return std::all_of(cell.begin(), cell.end(), IsDigit);
}

bool IsIdentifierStart(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c > 255;
}
bool IsIdentifierPart(char16_t c) {
    return IsIdentifierStart(c) || IsDigit(c);
}

std::u16string WithoutUnitPunctuation(std::u16string_view cell) {
    std::u16string result(cell);
    for (const std::u16string_view removed :
         {std::u16string_view(u".obj"), std::u16string_view(u"."), std::u16string_view(u":")}) {
        // ".obj" goes first so its dot is not removed alone; e.g. "Main.obj" becomes "Main" and
        // "Forms.Main" becomes "FormsMain".
        for (std::size_t at = result.find(removed); at != std::u16string::npos; at = result.find(removed, at)) {
            result.erase(at, removed.size());
        }
    }
    return result;
}

bool LooksLikeUnitName(std::u16string_view cell) {
    const std::u16string name = WithoutUnitPunctuation(cell);
    // A cell that is empty, or holds only the removed punctuation, passes; so does one starting
    // "public%" or "segment%" in any case.
    if (name.empty()) return true;
    if (StartsWithIgnoringCase(name, u"public%") || StartsWithIgnoringCase(name, u"segment%")) return true;
    return IsIdentifierStart(name[0]) && std::all_of(name.begin() + 1, name.end(), IsIdentifierPart);
}

void FindLineColumn(CallStackBlock& block, int breakCount) {
    // The unit column follows the module column (and the address column when there is one), and
    // the line column after it must exist.
    for (int unit = block.relAddrCol >= 0 ? 3 : 2; unit + 1 <= breakCount; ++unit) {
        if (!EveryCellIs(block, unit + 1, IsLineNumber)) continue;
        block.unitCol = unit;
        block.lineCol = unit + 1;
        const int following = breakCount - block.lineCol;
        if (following >= 2) {
            block.relLineCol = unit + 2;
            block.funcCol = unit + 3;
        } else if (following == 1) {
            block.funcCol = unit + 2;
        }
        return;
    }
}

// Only columns with one after them are tried: the function column must exist.
void FindUnitColumn(CallStackBlock& block, int breakCount) {
    for (int column = block.relAddrCol >= 0 ? 2 : 1; column < breakCount; ++column) {
        if (!EveryCellIs(block, column, LooksLikeUnitName)) continue;
        // When exactly two columns follow the matched one, they are unit and function; otherwise
        // the next one is the function. The matched column itself gets no role here.
        if (breakCount - column == 2) {
            block.unitCol = column + 1;
            block.funcCol = column + 2;
        } else {
            block.funcCol = column + 1;
        }
        return;
    }
}

struct HeaderColumn {
    int CallStackBlock::*member;
    std::u16string_view columnList;
};
// Each role in header order, with the text it adds to the column specification; the same order
// fixes a row's cells.
constexpr std::array<HeaderColumn, 6> kHeaderColumns = {{
    {&CallStackBlock::relAddrCol, u"|^ rel."},
    {&CallStackBlock::moduleCol, u"|module"},
    {&CallStackBlock::unitCol, u"|unit"},
    {&CallStackBlock::lineCol, u"| line"},
    {&CallStackBlock::relLineCol, u"| rel."},
    {&CallStackBlock::funcCol, u"|function"},
}};

// A cell reaches to the break of the block's next used column, so the module cell runs up to
// the unit column.
std::u16string_view UsedColumnCell(const CallStackBlock& block, std::u16string_view line, int column) {
    // breaks.size() + 1 stands past the last column, so with no used column after this one the
    // cell runs to the line's end.
    int next = static_cast<int>(block.breaks.size()) + 1;
    for (const HeaderColumn& header : kHeaderColumns) {
        const int other = block.*header.member;
        if (other > column && other < next) next = other;
    }
    return Span(line, ColumnStart(block.breaks, column), ColumnEnd(line, block.breaks, next - 1));
}

std::u16string OrdinaryRowCaptions(const CallStackBlock& block, std::u16string_view line,
                                   const std::vector<const HeaderColumn*>& shown) {
    std::u16string captions(ColumnCell(line, block.breaks, 0));
    for (const HeaderColumn* header : shown) {
        captions += u'\t';
        const int column = block.*header->member;
        // A role this block lacks leaves an empty cell, so the tabs stay in line with the shared
        // header.
        if (column >= 0) captions += UsedColumnCell(block, line, column);
    }
    return captions;
}

}  // namespace

std::u16string_view ColumnCell(std::u16string_view line, const std::vector<int>& breaks, int column) {
    return Span(line, ColumnStart(breaks, column), ColumnEnd(line, breaks, column));
}

std::vector<CallStackBlock> CutCallStackBlocks(std::u16string_view text) {
    const std::vector<DetailsLine> lines = SplitLines(text);
    std::vector<CallStackBlock> blocks;
    if (lines.empty()) return blocks;
    std::size_t end = lines.size();
    for (std::size_t i = lines.size() - 1; i >= 1; --i) {
        if (!lines[i].In(text).starts_with(u">> created") || !IsOrdinaryLine(lines[i - 1].In(text))) continue;
        blocks.push_back(BlockOfLines(text, lines, i, end));
        end = i;
    }
    blocks.push_back(BlockOfLines(text, lines, 0, end));
    std::reverse(blocks.begin(), blocks.end());
    return blocks;
}

void ClassifyColumns(CallStackBlock& block) {
    // FindColumnBreaks also blanks the separators in block.text, so every cell read afterwards is
    // free of them.
    block.breaks = FindColumnBreaks(block.text, block.lines, false);
    block.moduleCol = 1;
    block.relAddrCol = block.unitCol = block.lineCol = block.relLineCol = block.funcCol = -1;
    const int breakCount = static_cast<int>(block.breaks.size());
    // Column 1 holds relative addresses only when a module column follows it and every cell
    // reaching it is "+" with hex digits.
    if (breakCount > 1 && EveryCellIs(block, 1, IsRelativeAddress)) {
        block.relAddrCol = 1;
        block.moduleCol = 2;
    }
    // Column k exists only when k ≤ breakCount, so a block with no breaks has no module column.
    if (block.moduleCol > breakCount) block.moduleCol = -1;
    FindLineColumn(block, breakCount);
    if (block.lineCol < 0) FindUnitColumn(block, breakCount);
    // Counted without the address column: "three" are module, unit and function.
    if (block.unitCol < 0 && block.funcCol < 0) {
        if (breakCount == 3) {
            block.unitCol = 2;
            block.funcCol = 3;
        } else if (breakCount == 2) {
            block.funcCol = 2;
        }
    }
}

DetailsPresentation PresentCallStacks(std::u16string_view text) {
    std::vector<CallStackBlock> blocks = CutCallStackBlocks(text);
    for (CallStackBlock& block : blocks) ClassifyColumns(block);

    std::u16string columnList = u"^address";
    std::vector<const HeaderColumn*> shown;
    for (const HeaderColumn& header : kHeaderColumns) {
        const bool used = std::any_of(blocks.begin(), blocks.end(),
                                      [&](const CallStackBlock& block) { return block.*header.member >= 0; });
        if (!used) continue;
        columnList += header.columnList;
        shown.push_back(&header);
    }
    DetailsPresentation presentation;
    presentation.columns = ApplyColumnSpec(columnList);

    // Text opening with ">> internal error", in any case, gets no title row at its top.
    const bool firstIsTitle = !StartsWithIgnoringCase(text, u">> internal error");
    bool afterEmptyLine = false;
    for (const CallStackBlock& block : blocks) {
        for (const DetailsLine& line : block.lines) {
            const std::u16string_view content = line.In(block.text);
            if (IsOrdinaryLine(content)) {
                presentation.rows.push_back({OrdinaryRowCaptions(block, content, shown)});
            } else {
                // A heading or empty line is a title after an empty line, which may end the
                // previous block, or as the very first row unless the text opens with an internal
                // error.
                const bool title = afterEmptyLine || (presentation.rows.empty() && firstIsTitle);
                presentation.rows.push_back({std::u16string(content), kStackHeadingColour, title});
            }
            afterEmptyLine = content.empty();
        }
    }
    return presentation;
}

}  // namespace brevant::crashreport
