#pragma once
// A text measure of fixed-width letters for the layout tests: every character is 6 pixels wide,
// every line 13 high; wrapping breaks at spaces and at CR LF, a word wider than the line stays
// whole.

#include <algorithm>
#include <string_view>

#include "crashreport/ui/text_measure.h"

namespace brevant::crashreport {

class FixedWidthMeasure : public TextMeasure {
public:
    static constexpr int kLetter = 6, kLine = 13;

    int LineWidth(std::u16string_view text) const override { return static_cast<int>(text.size()) * kLetter; }

    PixelSize WrappedSize(std::u16string_view text, int width) const override {
        PixelSize size{0, 0};
        std::size_t start = 0;
        while (true) {
            const std::size_t end = text.find(u"\r\n", start);
            WrapParagraph(text.substr(start, end == std::u16string_view::npos ? end : end - start), width, size);
            if (end == std::u16string_view::npos) return size;
            start = end + 2;
        }
    }

private:
    void WrapParagraph(std::u16string_view paragraph, int width, PixelSize& size) const {
        int line = -1;  // the width of the line being filled, -1 before its first word
        auto endLine = [&] {
            size.width = std::max(size.width, std::max(line, 0));
            size.height += kLine;
        };
        std::size_t at = 0;
        while (true) {
            const std::size_t space = paragraph.find(u' ', at);
            const int word = LineWidth(paragraph.substr(at, space == std::u16string_view::npos ? space : space - at));
            if (line < 0) {
                line = word;
            } else if (line + kLetter + word <= width) {
                line += kLetter + word;
            } else {
                endLine();
                line = word;
            }
            if (space == std::u16string_view::npos) break;
            at = space + 1;
        }
        endLine();
    }
};

}  // namespace brevant::crashreport
