/*
 * WrapText splits the text at line feeds, dropping a CR before each. WrapParagraph breaks each
 * paragraph at spaces, appending lines to one shared WrappedText and widening its size as it goes.
 * The height is counted only at the end, one LineHeight per line.
 */
#include "crashreport/ui/text_wrapping.h"

#include <algorithm>

namespace brevant::crashreport {

namespace {

// The paragraph's words, each followed by the spaces that came after it; a break drops the
// spaces at the end of its line.
void WrapParagraph(std::u16string_view paragraph, int width, const TextMeasure& measure, WrappedText& wrapped) {
    std::u16string line;
    // Ending a line trims its trailing spaces before measuring, so they never widen the text. The
    // size uses DrawnWidth, while the breaking decisions use TextWidth.
    auto endLine = [&] {
        while (!line.empty() && line.back() == u' ') line.pop_back();
        wrapped.size.width = std::max(wrapped.size.width, measure.DrawnWidth(line));
        wrapped.lines.push_back(std::move(line));
        line.clear();
    };
    std::size_t at = 0;
    while (at < paragraph.size()) {
        std::size_t wordEnd = paragraph.find(u' ', at);
        if (wordEnd == std::u16string_view::npos) wordEnd = paragraph.size();
        const std::u16string_view word = paragraph.substr(at, wordEnd - at);
        // The candidate holds the spaces after the previous word but not those after this one, so
        // trailing spaces never force a break.
        std::u16string candidate = line + std::u16string(word);
        // A line holding only leading spaces counts as empty, so an overlong first word stays on
        // it rather than leaving a blank line.
        const bool lineHasWords = line.find_first_not_of(u' ') != std::u16string::npos;
        if (lineHasWords && measure.TextWidth(candidate) > width) {
            endLine();
            // After a break the word starts the new line; the spaces before it went to the ended
            // line and were trimmed there.
            candidate = std::u16string(word);
        }
        line = std::move(candidate);
        const std::size_t spacesEnd = std::min(paragraph.find_first_not_of(u' ', wordEnd), paragraph.size());
        line.append(paragraph.substr(wordEnd, spacesEnd - wordEnd));
        at = spacesEnd;
    }
    // An empty paragraph never enters the loop, and this still pushes one empty line for it.
    endLine();
}

}  // namespace

std::u16string WrappedText::Joined() const {
    std::u16string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) joined += u"\r\n";
        joined += lines[i];
    }
    return joined;
}

WrappedText WrapText(std::u16string_view text, int width, const TextMeasure& measure) {
    WrappedText wrapped;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(u'\n', start);
        std::u16string_view paragraph = text.substr(start, end == std::u16string_view::npos ? end : end - start);
        // "a\r\nb\n" gives the paragraphs "a", "b" and a last empty one, so three lines.
        if (!paragraph.empty() && paragraph.back() == u'\r') paragraph.remove_suffix(1);
        WrapParagraph(paragraph, width, measure, wrapped);
        if (end == std::u16string_view::npos) break;
        start = end + 1;
    }
    wrapped.size.height = static_cast<int>(wrapped.lines.size()) * measure.LineHeight();
    return wrapped;
}

}  // namespace brevant::crashreport
