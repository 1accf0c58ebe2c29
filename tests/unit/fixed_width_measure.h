#pragma once
// A text measure of fixed-width letters for the layout tests: every character is 6 pixels wide,
// every line 13 high.

#include <string_view>

#include "crashreport/ui/text_measure.h"

namespace brevant::crashreport {

class FixedWidthMeasure : public TextMeasure {
public:
    static constexpr int kLetter = 6, kLine = 13;

    int LineWidth(std::u16string_view text) const override { return static_cast<int>(text.size()) * kLetter; }
    int TextWidth(std::u16string_view text) const override { return static_cast<int>(text.size()) * kLetter; }
    int LineHeight() const override { return kLine; }
};

}  // namespace brevant::crashreport
