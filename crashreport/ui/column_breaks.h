#pragma once
// Column detection in the aligned texts of a bug report: the text cut into lines, and the
// character positions where every line has the same separator, so that a list view can show
// the text as columns.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brevant::crashreport {

// One line of a text. Break positions are counted from 1 within a line, as the character
// they name: a break at p is the separator character text[start + p - 1].
struct DetailsLine {
    std::size_t start = 0;   // offset of the line's first character in the text
    std::size_t length = 0;  // without the line end
    bool heading = false;    // begins with ">>"; ignored by column detection

    std::u16string_view In(std::u16string_view text) const { return text.substr(start, length); }
};

// Lines end at CR; an LF after it belongs to the line end. An empty text has no lines.
std::vector<DetailsLine> SplitLines(std::u16string_view text);

// The break positions shared by the lines of text. Accepted separators are made spaces in
// every line that reaches them, so that "eax = 00000000" splits into "eax" and "00000000".
// Strict detection asks for more than one line with a real separator at the position.
std::vector<int> FindColumnBreaks(std::u16string& text, const std::vector<DetailsLine>& lines, bool strict);

}  // namespace brevant::crashreport
