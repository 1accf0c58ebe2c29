/*
 * Splits detail text into lines and finds the character positions that separate columns.
 * SplitLines marks ">>" lines as headings; FindColumnBreaks takes the longest ordinary line as
 * reference, checks each separator character in it against the other ordinary lines, blanks the
 * accepted ones in the text and returns one break per run.
 */
#include "crashreport/ui/column_breaks.h"

namespace brevant::crashreport {

std::vector<DetailsLine> SplitLines(std::u16string_view text) {
    std::vector<DetailsLine> lines;
    if (text.empty()) return lines;
    std::size_t start = 0;
    while (true) {
        // Only "\r" ends a line, and a "\n" right after it is skipped; a lone "\n" stays inside
        // the line, and text ending in a line break gets an empty last line.
        const std::size_t end = text.find(u'\r', start);
        const std::size_t stop = end == std::u16string_view::npos ? text.size() : end;
        DetailsLine line{start, stop - start, false};
        line.heading = line.In(text).starts_with(u">>");
        lines.push_back(line);
        if (end == std::u16string_view::npos) break;
        start = end + 1;
        if (start < text.size() && text[start] == u'\n') ++start;
    }
    return lines;
}

namespace {

const DetailsLine* ReferenceLine(const std::vector<DetailsLine>& lines) {
    const DetailsLine* reference = nullptr;
    for (const DetailsLine& line : lines) {
        if (line.heading) continue;
        // Strictly longer, so the first of equally long lines is kept; null when every line is a
        // heading.
        if (reference == nullptr || line.length > reference->length) reference = &line;
    }
    return reference;
}

bool IsSeparatorAt(std::u16string_view line, std::size_t index) {
    const char16_t c = line[index];
    return c == u' ' || c == u'=' || c == u'|' || (c == u':' && index + 1 < line.size() && line[index + 1] == u' ');
}

// A space only separates when a value starts right after it.
bool IsRealSeparatorAt(std::u16string_view line, std::size_t index) {
    // E.g. the first of two spaces, or a space that ends the line, is not real.
    return line[index] != u' ' || (index + 1 < line.size() && line[index + 1] != u' ');
}

struct PositionVote {
    bool agree = true;
    int longEnough = 0;
    int real = 0;
};

PositionVote VoteAt(std::u16string_view text, const std::vector<DetailsLine>& lines, std::size_t index,
                    char16_t separator) {
    PositionVote vote;
    for (const DetailsLine& line : lines) {
        if (line.heading || line.length <= index) continue;
        const std::u16string_view content = line.In(text);
        // A single line with another character at this index rejects the position; lines too short
        // to reach it do not vote.
        if (content[index] != separator) {
            vote.agree = false;
            return vote;
        }
        ++vote.longEnough;
        if (IsRealSeparatorAt(content, index)) ++vote.real;
    }
    return vote;
}

void BlankColumn(std::u16string& text, const std::vector<DetailsLine>& lines, std::size_t index) {
    for (const DetailsLine& line : lines) {
        if (!line.heading && line.length > index) text[line.start + index] = u' ';
    }
}

}  // namespace

std::vector<int> FindColumnBreaks(std::u16string& text, const std::vector<DetailsLine>& lines, bool strict) {
    std::vector<int> breaks;
    const DetailsLine* reference = ReferenceLine(lines);
    if (reference == nullptr) return breaks;
    // position is index + 1, so a stored break is the index right after its separator; the
    // reference's first and last characters are never tested.
    for (std::size_t position = 2; position + 1 <= reference->length; ++position) {
        const std::size_t index = position - 1;
        const std::u16string_view referenceText = reference->In(text);
        if (!IsSeparatorAt(referenceText, index)) continue;
        const PositionVote vote = VoteAt(text, lines, index, referenceText[index]);
        if (!vote.agree) continue;
        // Strict mode keeps a position only when exactly one line reaches it or at least two lines
        // have a real separator there.
        if (strict && vote.longEnough != 1 && vote.real <= 1) continue;
        BlankColumn(text, lines, index);
        // A run of separator positions is one break, at its last position.
        if (!breaks.empty() && breaks.back() == static_cast<int>(position) - 1) {
            // E.g. separators at positions 5, 6 and 7 give the single break 7.
            breaks.back() = static_cast<int>(position);
        } else {
            breaks.push_back(static_cast<int>(position));
        }
    }
    return breaks;
}

}  // namespace brevant::crashreport
