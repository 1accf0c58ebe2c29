#pragma once
// What a list view in the details view shows: its columns, its rows and how the text is set,
// made from a section text and handed to the window side as plain data.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crashreport/ui/column_breaks.h"

namespace brevant::crashreport {

enum class ColumnFormat { Left = 0, Right = 1, Centred = 2 };  // the list view's column formats

struct DetailsColumn {
    std::u16string caption;
    ColumnFormat format = ColumnFormat::Left;
    bool upperCase = false;  // the column's cells are shown in upper case

    bool operator==(const DetailsColumn&) const = default;
};

struct DetailsRow {
    std::u16string captions;       // the cells, separated by tabs
    std::uint32_t forceColor = 0;  // 0x00BBGGRR background of the whole row, 0 = none
    bool title = false;            // drawn as a heading

    bool operator==(const DetailsRow&) const = default;
};

// The presentation of one tab. Without columns or without rows the text is shown plainly.
struct DetailsPresentation {
    std::vector<DetailsColumn> columns;
    std::vector<DetailsRow> rows;
    bool monospaced = false;
    bool showHeader = true;

    bool ShowsList() const { return !columns.empty() && !rows.empty(); }
};

// Captions separated by "|"; a leading "^" marks an upper-case column, then a leading space
// a right-aligned one. The markers are not part of the caption.
std::vector<DetailsColumn> ApplyColumnSpec(std::u16string_view columnList);

// Without spaces and control characters at both ends; tabs are kept, they separate cells.
std::u16string_view TrimKeepingTabs(std::u16string_view text);

// The line trimmed, then a tab in place of the character at each break position below its
// length, for at most maxTabs breaks.
std::u16string TabbedLine(std::u16string_view line, const std::vector<int>& breaks, std::size_t maxTabs);

// One row per line of text, cut at the breaks for as many columns as there are.
std::vector<DetailsRow> FillItems(std::u16string_view text, const std::vector<DetailsLine>& lines,
                                  const std::vector<int>& breaks, std::size_t columnCount);

}  // namespace brevant::crashreport
