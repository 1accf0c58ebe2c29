/*
 * Turns column lists and text lines into the plain data of a list. ApplyColumnSpec reads captions
 * and their markers, and FillItems makes each line a row by putting tabs in place of separators at
 * the break positions.
 */
#include "crashreport/ui/details_rows.h"

namespace brevant::crashreport {

std::vector<DetailsColumn> ApplyColumnSpec(std::u16string_view columnList) {
    std::vector<DetailsColumn> columns;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = columnList.find(u'|', start);
        std::u16string_view caption = columnList.substr(start, end == std::u16string_view::npos ? end : end - start);
        DetailsColumn column;
        // The "^" is looked for before the space, so "^ version" is upper-case and right-aligned,
        // but " ^version" is right-aligned with the caption "^version". An empty list gives one
        // column with an empty caption.
        if (caption.starts_with(u'^')) {
            column.upperCase = true;
            caption.remove_prefix(1);
        }
        if (caption.starts_with(u' ')) {
            column.format = ColumnFormat::Right;
            caption.remove_prefix(1);
        }
        column.caption = caption;
        columns.push_back(column);
        if (end == std::u16string_view::npos) return columns;
        start = end + 1;
    }
}

std::u16string_view TrimKeepingTabs(std::u16string_view text) {
    const auto trimmed = [](char16_t c) { return c <= u' ' && c != u'\t'; };
    while (!text.empty() && trimmed(text.front())) text.remove_prefix(1);
    while (!text.empty() && trimmed(text.back())) text.remove_suffix(1);
    return text;
}

std::u16string TabbedLine(std::u16string_view line, const std::vector<int>& breaks, std::size_t maxTabs) {
    // Breaks count from the trimmed line's first character and replace that character rather than
    // insert one, so the length stays the same: break 4 turns "eax 00000000" into
    // "eax<tab>00000000".
    std::u16string row(TrimKeepingTabs(line));
    std::size_t tabs = 0;
    for (int position : breaks) {
        if (tabs == maxTabs) break;
        // A break at or past the last character is skipped without using up maxTabs.
        if (position < 1 || static_cast<std::size_t>(position) >= row.size()) continue;
        row[static_cast<std::size_t>(position) - 1] = u'\t';
        ++tabs;
    }
    return row;
}

std::vector<DetailsRow> FillItems(std::u16string_view text, const std::vector<DetailsLine>& lines,
                                  const std::vector<int>& breaks, std::size_t columnCount) {
    std::vector<DetailsRow> rows;
    const std::size_t maxTabs = columnCount == 0 ? 0 : columnCount - 1;
    for (const DetailsLine& line : lines) rows.push_back({TabbedLine(line.In(text), breaks, maxTabs)});
    return rows;
}

}  // namespace brevant::crashreport
