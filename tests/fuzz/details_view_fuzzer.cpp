// Arbitrary report texts through the details view: the bytes are UTF-16 units, cut at U+0001
// into header fields and sections ("name<U+0002>content"). Every tab is chosen and presented
// with every presentation; rows must fit their columns and cell texts must be well formed.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "crashreport/ui/call_stack_columns.h"
#include "crashreport/ui/details_cells.h"
#include "crashreport/ui/details_presentations.h"
#include "crashreport/ui/details_tabs.h"

namespace {

using namespace brevant::crashreport;

// Any broken rule ends the process with abort, which the fuzzing engine reports as a crash
// together with the input that caused it.
void Require(bool condition) {
    if (!condition) std::abort();
}

std::u16string Units(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    // Bytes pair up little-endian into UTF-16 units, and an odd last byte is dropped: bytes 41 00
    // 42 give u"A".
    for (std::size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    return text;
}

DetailsField Field(std::u16string_view part) {
    // Only the first U+0002 splits a part, so later ones stay inside the content; a part without
    // one becomes a name with empty content.
    const std::size_t split = part.find(u'\u0002');
    if (split == std::u16string_view::npos) return {std::u16string(part), u""};
    return {std::u16string(part.substr(0, split)), std::u16string(part.substr(split + 1))};
}

// The first field decides leak or normal; the second half of the fields are sections.
DetailsSnapshot Snapshot(std::u16string_view text) {
    std::vector<DetailsField> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(u'\u0001', start);
        // When no U+0001 is left, substr with npos takes the rest of the text, so an empty text
        // still yields one field, and a trailing U+0001 yields an empty last field.
        fields.push_back(Field(text.substr(start, end == std::u16string_view::npos ? end : end - start)));
        if (end == std::u16string_view::npos) break;
        start = end + 1;
    }
    DetailsSnapshot report;
    // Rounding down puts the odd field among the sections: three fields give one header field and
    // two sections, and a single field gives no header at all.
    const std::size_t headerCount = fields.size() / 2;
    report.header.assign(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(headerCount));
    report.sections.assign(fields.begin() + static_cast<std::ptrdiff_t>(headerCount), fields.end());
    return report;
}

void CheckPresentation(const DetailsPresentation& presentation, std::u16string_view text) {
    const std::size_t lines = SplitLines(text).size();
    // A row never comes from nothing, so no presentation may have more rows than its text has
    // lines.
    Require(presentation.rows.size() <= lines);
    for (const DetailsRow& row : presentation.rows) {
        const std::vector<std::u16string> cells = ListCellTexts(row, presentation.columns);
        Require(cells.size() == presentation.columns.size());
        for (std::size_t column = 0; column < cells.size(); ++column) {
            const std::u16string& cell = cells[column];
            Require(cell.empty() || (cell.front() > u' ' && cell.back() > u' '));
            for (bool selected : {false, true}) {
                for (bool lowColour : {false, true}) {
                    // A background is checked for all four combinations of selected and low
                    // colour, and it must fit in 24 bits.
                    Require(RowCellBackground(row.forceColor, column, cells.size(), selected, lowColour) <= 0xFFFFFF);
                }
            }
        }
    }
}

void CheckBreaks(std::u16string_view text) {
    for (bool strict : {false, true}) {
        std::u16string copy(text);
        const std::vector<DetailsLine> lines = SplitLines(copy);
        const std::vector<int> breaks = FindColumnBreaks(copy, lines, strict);
        // The split may work on the copy, but it must not change the copy's length.
        Require(copy.size() == text.size());
        for (std::size_t i = 0; i < breaks.size(); ++i) {
            // Breaks start at 2 or later and lie at least two apart, so no column comes out empty
            // or one unit wide.
            Require(breaks[i] >= 2);
            if (i > 0) Require(breaks[i] > breaks[i - 1] + 1);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string text = Units(data, size);
    const DetailsSnapshot report = Snapshot(text);
    const std::vector<std::u16string> tabs = DetailsTabNames(report);
    Require(!tabs.empty() && tabs.size() <= report.sections.size() + 2);
    // The range reaches one index past each end, so the tabs that do not exist are chosen too.
    for (int tab = -1; tab <= static_cast<int>(tabs.size()); ++tab) {
        const CurrentTabContent content = ChooseCurrentTab(tab, report);
        Require((tab < 0) == (content.presentation == DetailsPresentationKind::None) ||
                tab == static_cast<int>(tabs.size()));
        CheckPresentation(PresentTab(content), content.text);
    }
    for (const DetailsField& section : report.sections) {
        // Every presenter runs on every section, including those whose tab would never use it.
        for (auto present : {PresentGeneral, PresentRegisters, PresentDump, PresentModules, PresentProcesses,
                             PresentCodeListing, PresentAutomatic, PresentCallStacks}) {
            CheckPresentation(present(section.content), section.content);
        }
        CheckBreaks(section.content);
    }
    const TabReconciliation plan = PlanTabReconciliation(DetailsTabNames(Snapshot(text.substr(text.size() / 2))), tabs);
    // Deletions come in strictly falling order, which keeps each index still to be deleted valid
    // after the earlier removals.
    for (std::size_t i = 1; i < plan.deletions.size(); ++i) Require(plan.deletions[i] < plan.deletions[i - 1]);
    return 0;
}
