#include "crashreport/ui/text_wrapping.h"

#include <gtest/gtest.h>

#include "fixed_width_measure.h"

namespace brevant::crashreport {
namespace {

using Lines = std::vector<std::u16string>;

struct WrapCase {
    const char16_t* text;
    int width;
    Lines lines;
    int widestLetters;
};

TEST(WrapText, BreaksAtSpacesAndLineBreaksIntoLinesThatFit) {
    const WrapCase cases[] = {
        {u"one two three", 100, {u"one two three"}, 13},
        // 13 letters do not fit into 72 pixels: the break comes before the word that overflows.
        {u"one two three", 72, {u"one two", u"three"}, 7},
        // Exactly as wide as the width still fits.
        {u"one two", 42, {u"one two"}, 7},
        // The spaces at a break are dropped; those inside a line stay.
        {u"a  b    c", 30, {u"a  b", u"c"}, 4},
        // A word wider than the width stands whole on a line of its own.
        {u"x C:\\a\\very\\long\\path y", 30, {u"x", u"C:\\a\\very\\long\\path", u"y"}, 19},
        // CR LF and a lone LF both break; empty paragraphs keep their line.
        {u"first\r\n\r\nthird\nfourth", 600, {u"first", u"", u"third", u"fourth"}, 6},
        {u"", 100, {u""}, 0},
        {u"ends with a break\r\n", 600, {u"ends with a break", u""}, 17},
    };
    const FixedWidthMeasure measure;
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        const WrappedText wrapped = WrapText(c.text, c.width, measure);
        EXPECT_EQ(wrapped.lines, c.lines);
        EXPECT_EQ(wrapped.size.width, c.widestLetters * FixedWidthMeasure::kLetter);
        EXPECT_EQ(wrapped.size.height, static_cast<int>(c.lines.size()) * FixedWidthMeasure::kLine);
    }
}

// A font whose lines are wider than their words together (a space or kerning that costs more in
// context): a line is measured as a whole, never as the sum of its words. Drawn, a line reaches
// 3 pixels beyond what it measures.
class WideSpacesMeasure : public FixedWidthMeasure {
public:
    int TextWidth(std::u16string_view text) const override {
        int width = FixedWidthMeasure::TextWidth(text);
        for (char16_t c : text) width += c == u' ' ? 10 : 0;
        return width;
    }
    int DrawnWidth(std::u16string_view text) const override { return TextWidth(text) + 3; }
};

TEST(WrapText, MeasuresEachLineAsAWholeAndJoinsTheLinesWithCrLf) {
    // "ab cd" is 30 + 10 pixels wide: at 39 it no longer fits.
    const WrappedText wrapped = WrapText(u"ab cd ef", 39, WideSpacesMeasure());
    EXPECT_EQ(wrapped.lines, (Lines{u"ab", u"cd", u"ef"}));
    EXPECT_EQ(WrapText(u"ab cd ef", 40, WideSpacesMeasure()).lines, (Lines{u"ab cd", u"ef"}));
    EXPECT_EQ(wrapped.Joined(), u"ab\r\ncd\r\nef");
    // The lines break where they measure, but the text takes the room they are drawn in.
    EXPECT_EQ(wrapped.size.width, 12 + 3);
    EXPECT_EQ(WrappedText{}.Joined(), u"");
}

}  // namespace
}  // namespace brevant::crashreport
