#pragma once
// How the details view's list draws a row: the text of each cell and the background of each
// column, as the owner-drawn list view asks for them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "crashreport/ui/details_rows.h"

namespace brevant::crashreport {

// One text per column: the captions split at tabs, the last column taking the rest; a ">>"
// row has ">>" as its first cell. Cells are trimmed, "&" is doubled (the list view would
// underline the next character) and upper-case columns are upper-cased.
std::vector<std::u16string> ListCellTexts(const DetailsRow& row, const std::vector<DetailsColumn>& columns);

// The background of a cell: the row's own colour, else the column stripes; selection darkens
// it; displays of fewer than 15 bits per pixel get plain replacement colours.
std::uint32_t RowCellBackground(std::uint32_t forceColor, std::size_t column, std::size_t columnCount, bool selected,
                                bool lowColour);

}  // namespace brevant::crashreport
