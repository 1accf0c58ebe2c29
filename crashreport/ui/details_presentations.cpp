/*
 * Builds a DetailsPresentation for each kind of section text. Most kinds follow one path:
 * SplitLines cuts the text, the breaks are fixed or found by FindColumnBreaks, and FillItems turns
 * each line into a tab-separated row for the columns that ApplyColumnSpec reads. The code listing
 * builds its own rows to colour the faulting instruction and give comments a column. The automatic
 * kind chooses between monospaced lines, tabbed text and detected columns. A presentation left
 * without columns or rows is shown as plain text.
 */
#include "crashreport/ui/details_presentations.h"

#include <algorithm>
#include <string>

#include "crashreport/ui/call_stack_columns.h"

namespace brevant::crashreport {

namespace {

// Columns from a column list ("caption|caption…"), rows cut at the given or detected breaks.
DetailsPresentation ListWithBreaks(std::u16string text, std::u16string_view columnList,
                                   const std::vector<int>* fixedBreaks, bool monospaced) {
    DetailsPresentation presentation;
    presentation.monospaced = monospaced;
    presentation.columns = ApplyColumnSpec(columnList);
    const std::vector<DetailsLine> lines = SplitLines(text);
    // FindColumnBreaks may turn separators in the text into spaces, which is why the text is taken
    // by value; fixed breaks leave it as given.
    const std::vector<int> breaks = fixedBreaks != nullptr ? *fixedBreaks : FindColumnBreaks(text, lines, true);
    presentation.rows = FillItems(text, lines, breaks, presentation.columns.size());
    return presentation;
}

std::u16string ReplaceAll(std::u16string text, std::u16string_view pattern, std::u16string_view replacement) {
    // The search resumes after the inserted replacement, so a replacement that holds the pattern,
    // as "<tab>;" holds ";", is not replaced again.
    for (std::size_t at = text.find(pattern); at != std::u16string::npos;
         at = text.find(pattern, at + replacement.size())) {
        text.replace(at, pattern.size(), replacement);
    }
    return text;
}

// Position (from 1) of the faulting instruction's ">" marker, 0 when no line has one.
std::size_t MarkerPosition(std::u16string_view text, const std::vector<DetailsLine>& lines) {
    // Only the first 26 characters of a line are searched, and the first line with a ">" there
    // decides.
    constexpr std::size_t kMarkerSearchWidth = 26;
    for (const DetailsLine& line : lines) {
        const std::u16string_view head = line.In(text).substr(0, kMarkerSearchWidth);
        const std::size_t marker = head.find(u'>');
        if (marker != std::u16string_view::npos) return marker + 1;
    }
    return 0;
}

// Comments start a column of their own; separator comments ("; ----") do not.
std::u16string CommentsInOwnColumn(std::u16string_view text) {
    // Separator comments are hidden as "# --" while a tab goes before each remaining ";", then
    // restored: "nop ; x" becomes "nop <tab>; x", and "; ----" stays as it is.
    std::u16string result = ReplaceAll(std::u16string(text), u"; --", u"# --");
    result = ReplaceAll(result, u";", u"\t;");
    return ReplaceAll(result, u"# --", u"; --");
}

DetailsRow CodeListingRow(std::u16string_view line, const std::vector<int>& breaks, std::size_t maxTabs,
                          std::size_t marker) {
    DetailsRow row{TabbedLine(line, breaks, maxTabs)};
    std::u16string& captions = row.captions;
    // The marker column keeps its width with a space the cell trimming leaves alone.
    if (marker >= 1 && marker <= captions.size()) {
        // The row is coloured only when its own character at the marker is ">"; on other lines,
        // only a space at that position is kept.
        char16_t& at = captions[marker - 1];
        if (at == u'>') row.forceColor = kFaultingRowColour;
        if (at == u' ' || at == u'>') at = kNoBreakSpace;
    }
    // Separators are shortened to "; " plus what follows their 28 dashes.
    const std::size_t separator = captions.find(u"; --");
    // Erase stops at the end of the string, so a separator with fewer than 28 characters after ";
    // " is cut to "; ".
    if (separator != std::u16string::npos) captions.erase(separator + 2, 28);
    return row;
}

bool StartsMonospacedLine(std::u16string_view line) {
    // An empty or all-space line counts as part of a listing.
    const std::size_t first = line.find_first_not_of(u' ');
    return first == std::u16string_view::npos || line[first] == u'+' || line[first] == u'-';
}

// Lines beginning with "+" or "-" (a first line with "!") are a listing to keep aligned.
// Blank lines do not count against it.
bool IsMonospacedText(std::u16string_view text, const std::vector<DetailsLine>& lines) {
    // An empty text has no lines, so it counts as monospaced.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == 0 && text.starts_with(u'!')) continue;
        if (!StartsMonospacedLine(lines[i].In(text))) return false;
    }
    return true;
}

bool MostLinesShort(const std::vector<DetailsLine>& lines) {
    constexpr std::size_t kShortLineLength = 80;
    std::size_t shortLines = 0;
    std::size_t longLines = 0;
    for (const DetailsLine& line : lines) ++(line.length <= kShortLineLength ? shortLines : longLines);
    // Needs at least two lines and more than five short lines per long one: 11 short and 2 long
    // pass, while 10 short and 2 long do not.
    return lines.size() >= 2 && 5 * longLines < shortLines;
}

std::vector<DetailsRow> MonospacedRows(std::u16string_view text, const std::vector<DetailsLine>& lines) {
    std::vector<DetailsRow> rows;
    for (const DetailsLine& line : lines) {
        DetailsRow row{std::u16string(line.In(text))};
        if (row.captions.starts_with(u'+')) row.forceColor = kAddedLineColour;
        if (row.captions.starts_with(u'!')) row.forceColor = kMarkedLineColour;
        // Only the first line loses its "!", after its row colour is chosen; a space that then
        // leads the line is kept visible as a no-break space.
        if (rows.empty() && row.captions.starts_with(u'!')) row.captions.erase(0, 1);
        if (row.captions.starts_with(u' ')) row.captions[0] = kNoBreakSpace;
        rows.push_back(row);
    }
    return rows;
}

std::size_t MostCellsInALine(std::u16string_view text, const std::vector<DetailsLine>& lines) {
    std::size_t most = 0;
    for (const DetailsLine& line : lines) {
        const std::u16string_view content = line.In(text);
        // A line has one more cell than it has tabs. No lines give 0, so such a text gets no
        // columns and stays plain.
        most = std::max(most, 1 + static_cast<std::size_t>(std::count(content.begin(), content.end(), u'\t')));
    }
    return most;
}

// Column captions of a text that names them in its first line: "^caption<tab>caption...".
std::vector<DetailsColumn> NamedColumns(std::u16string_view headerLine) {
    // "^id<tab> file" gives "id" and a right-aligned "file"; a caption needs its own "^" to be
    // upper-cased.
    std::u16string columnList(headerLine.substr(1));
    std::replace(columnList.begin(), columnList.end(), u'\t', u'|');
    return ApplyColumnSpec(columnList);
}

}  // namespace

DetailsPresentation PresentGeneral(std::u16string_view text) {
    // The header lines are tab-separated already; values may hold aligned spaces.
    static const auto* kNoBreaks = new std::vector<int>;  // never destroyed: the box may stand at exit
    // With no breaks, FillItems only trims each line, and the tabs already in it separate the two
    // columns.
    return ListWithBreaks(std::u16string(text), u"description|value", kNoBreaks, false);
}

DetailsPresentation PresentRegisters(std::u16string_view text) {
    // Two columns allow one tab, so only the first detected break cuts a line.
    return ListWithBreaks(std::u16string(text), u"reg.|content", nullptr, true);
}

DetailsPresentation PresentDump(std::u16string_view text) {
    static const auto* kDumpBreaks = new std::vector<int>{10, 61};
    return ListWithBreaks(std::u16string(text), u"address|data - hexadecimal|data - chars", kDumpBreaks, true);
}

DetailsPresentation PresentModules(std::u16string_view text) {
    return ListWithBreaks(std::u16string(text), u"^handle|file name| version|path", nullptr, false);
}

DetailsPresentation PresentProcesses(std::u16string_view text) {
    static constexpr std::u16string_view kColumnsByBreaks[] = {
        u"^id|file name|priority|path",
        u"^id|file name|session|priority|path",
        u"^id|file name|gdi objects|user objects|priority|path",
        u"^id|file name|session|gdi objects|user objects|priority|path",
    };
    DetailsPresentation presentation;
    std::u16string cut(text);
    const std::vector<DetailsLine> lines = SplitLines(cut);
    const std::vector<int> breaks = FindColumnBreaks(cut, lines, true);
    // Each break count from 3 to 6 has its own column list, with one column more than there are
    // breaks: 4 breaks pick "^id|file name|session|priority|path". Other counts leave the text
    // plain.
    if (breaks.size() < 3 || breaks.size() > 6) return presentation;
    presentation.columns = ApplyColumnSpec(kColumnsByBreaks[breaks.size() - 3]);
    presentation.rows = FillItems(cut, lines, breaks, presentation.columns.size());
    return presentation;
}

DetailsPresentation PresentCodeListing(std::u16string_view text) {
    DetailsPresentation presentation;
    presentation.monospaced = true;
    const std::size_t marker = MarkerPosition(text, SplitLines(text));
    // A marker further right means the listing has a source line column before it.
    constexpr std::size_t kLineColumnMarker = 11;
    const bool lineColumn = marker >= kLineColumnMarker;
    presentation.columns =
        ApplyColumnSpec(lineColumn ? u"address|line|asm code|comments" : u"address|asm code|comments");
    // Example: a marker at 14 gives breaks 9 and 13, so the line column ends just before the
    // marker. The tabs put before comments come on top of these, because CodeListingRow allows
    // only breaks.size() break tabs.
    std::vector<int> breaks = {9};
    if (lineColumn) breaks.push_back(static_cast<int>(marker) - 1);
    const std::u16string commented = CommentsInOwnColumn(text);
    for (const DetailsLine& line : SplitLines(commented)) {
        presentation.rows.push_back(CodeListingRow(line.In(commented), breaks, breaks.size(), marker));
    }
    return presentation;
}

DetailsPresentation PresentAutomatic(std::u16string_view text) {
    DetailsPresentation presentation;
    std::u16string body(text);
    std::vector<DetailsLine> lines = SplitLines(body);
    // Judged on every line, the "^" line included, and kept even when the text stays plain.
    presentation.monospaced = IsMonospacedText(body, lines);
    const bool named = text.starts_with(u'^');
    if (!named && !MostLinesShort(lines)) return presentation;
    presentation.showHeader = named;
    if (named && !lines.empty()) {
        presentation.columns = NamedColumns(lines.front().In(body));
        lines.erase(lines.begin());
    }
    if (presentation.monospaced) {
        // Monospaced rows are the lines unchanged, in a single column unless the header names
        // more.
        if (presentation.columns.empty()) presentation.columns.resize(1);
        presentation.rows = MonospacedRows(body, lines);
        return presentation;
    }
    const bool tabbed = std::any_of(lines.begin(), lines.end(), [&](const DetailsLine& line) {
        return line.In(body).find(u'\t') != std::u16string_view::npos;
    });
    std::vector<int> breaks;
    // Tabbed text keeps its own cells and gets no breaks. Otherwise columns are detected strictly,
    // which changes separators in body to spaces.
    if (!tabbed) breaks = FindColumnBreaks(body, lines, true);
    if (presentation.columns.empty())
        presentation.columns.resize(tabbed ? MostCellsInALine(body, lines) : breaks.size() + 1);
    presentation.rows = FillItems(body, lines, breaks, presentation.columns.size());
    return presentation;
}

DetailsPresentation PresentTab(const CurrentTabContent& content) {
    switch (content.presentation) {
        case DetailsPresentationKind::None:
            return {};
        case DetailsPresentationKind::Automatic:
            return PresentAutomatic(content.text);
        case DetailsPresentationKind::CallStacks:
            return PresentCallStacks(content.text);
        case DetailsPresentationKind::General:
            return PresentGeneral(content.text);
        case DetailsPresentationKind::Dump:
            return PresentDump(content.text);
        case DetailsPresentationKind::Modules:
            return PresentModules(content.text);
        case DetailsPresentationKind::Registers:
            return PresentRegisters(content.text);
        case DetailsPresentationKind::Processes:
            return PresentProcesses(content.text);
        case DetailsPresentationKind::CodeListing:
            return PresentCodeListing(content.text);
    }
    // Reached only for a kind outside the listed ones.
    return {};
}

}  // namespace brevant::crashreport
