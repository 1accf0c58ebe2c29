#pragma once
// The call-stack tab: the thread stacks cut into blocks (a thread's stack and the stack that
// created the thread are aligned separately), each block's columns recognised, and one list
// whose header has every column any block has.

#include <string>
#include <string_view>
#include <vector>

#include "crashreport/ui/column_breaks.h"
#include "crashreport/ui/details_rows.h"

namespace brevant::crashreport {

inline constexpr std::uint32_t kStackHeadingColour = 0xFFFFFF;

// One block of a call-stack text and the meaning of its columns. Column 0 is the address,
// column k (k >= 1) starts after break k; -1 = the block has no such column.
struct CallStackBlock {
    std::u16string text;
    std::vector<DetailsLine> lines;
    std::vector<int> breaks;
    int moduleCol = -1;
    int relAddrCol = -1;
    int unitCol = -1;
    int lineCol = -1;
    int relLineCol = -1;
    int funcCol = -1;
};

// Scanning from the end, every run of ">>" lines starting with ">> created" after an ordinary
// line begins a block that reaches to the end of what is left. Blocks come in text order.
std::vector<CallStackBlock> CutCallStackBlocks(std::u16string_view text);

// Finds the block's breaks and decides which column holds what.
void ClassifyColumns(CallStackBlock& block);

// The text of column `column` in a line of the block, trimmed ("" beyond the line).
std::u16string_view ColumnCell(std::u16string_view line, const std::vector<int>& breaks, int column);

DetailsPresentation PresentCallStacks(std::u16string_view text);

}  // namespace brevant::crashreport
