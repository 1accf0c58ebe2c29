/*
 * Gives the owner-drawn list what it paints for a row. ListCellTexts cuts the tab-separated
 * captions into one display string per column. RowCellBackground takes the row's forced colour or
 * a column stripe, darkens it for selection, or swaps it for a fixed colour on low-colour
 * displays.
 */
#include "crashreport/ui/details_cells.h"

#include <string_view>

#include "base/letter_case.h"
#include "base/utf16_text.h"

namespace brevant::crashreport {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kEvenStripe = 0xFFF8F0;  // columns 0, 4, 8, ...
constexpr std::uint32_t kOddStripe = 0xF4F4FF;   // columns 2, 6, 10, ...

std::u16string ShownCell(std::u16string_view cell, const DetailsColumn& column) {
    std::u16string shown;
    for (char16_t c : TrimControlsAndBlanks(cell)) {
        shown += c;
        if (c == u'&') shown += u'&';
    }
    return column.upperCase ? UpperCase(shown) : shown;
}

// Lowers each of the three low bytes by 0x10, stopping at 0, and drops the top byte: 0xFFF8F0
// becomes 0xEFE8E0, and a channel of 0x08 becomes 0.
std::uint32_t Darker(std::uint32_t colour) {
    std::uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t channel = (colour >> shift) & 0xFF;
        result |= (channel >= 0x10 ? channel - 0x10 : 0) << shift;
    }
    return result;
}

struct LowColourReplacement {
    std::uint32_t colour, plain, selected;
};
// Matched by exact colour. The first entry equals kFaultingRowColour, and the stripes equal the
// added and marked line colours, so those rows are replaced too; any other forced colour takes the
// normal path.
constexpr LowColourReplacement kLowColour[] = {
    {0xD0D0FF, 0x0000FF, 0x000080},
    {kOddStripe, 0xFFFF80, 0x808000},
    {kEvenStripe, 0xC0FFFF, 0x008080},
    {kWhite, kWhite, 0xC0C0C0},
};

}  // namespace

std::vector<std::u16string> ListCellTexts(const DetailsRow& row, const std::vector<DetailsColumn>& columns) {
    std::vector<std::u16string> cells;
    std::u16string_view rest = row.captions;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const bool last = i + 1 == columns.size();
        // The last column takes the rest, tabs included: captions "a<tab>b<tab>c" in two columns
        // give "a" and "b<tab>c". With fewer tabs than columns, the trailing cells are empty.
        const std::size_t tab = last ? std::u16string_view::npos : rest.find(u'\t');
        cells.push_back(ShownCell(rest.substr(0, tab), columns[i]));
        rest = tab == std::u16string_view::npos ? std::u16string_view() : rest.substr(tab + 1);
    }
    // The heading text itself is drawn across the whole row.
    if (!cells.empty() && row.captions.starts_with(u">>")) cells[0] = u">>";
    return cells;
}

std::uint32_t RowCellBackground(std::uint32_t forceColor, std::size_t column, std::size_t columnCount, bool selected,
                                bool lowColour) {
    std::uint32_t colour = forceColor;
    if (colour == 0) {
        // A single-column list and the odd columns stay white, so stripes fall only on every
        // second column.
        if (columnCount == 1 || column % 2 == 1) {
            colour = kWhite;
        } else {
            colour = column % 4 == 0 ? kEvenStripe : kOddStripe;
        }
    }
    if (lowColour) {
        for (const LowColourReplacement& replacement : kLowColour) {
            if (replacement.colour == colour) return selected ? replacement.selected : replacement.plain;
        }
    }
    return selected ? Darker(colour) : colour;
}

}  // namespace brevant::crashreport
