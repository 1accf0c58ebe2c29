#pragma once
// The page a program in web mode sends instead of showing a box: the message, a button that
// goes back, one that reveals the report, and the report in a read-only text area.

#include <string>

namespace brevant::crashreport {

struct WebPageTexts {
    std::u16string title;            // TitleBar
    std::u16string message;          // ExceptMsg, expanded; "%LF%" marks its line breaks
    std::u16string continueCaption;  // ContinueBtnTxt, or "continue application" when hidden
    std::u16string showCaption;      // ShowBtnTxt; empty: no button to reveal the report
    std::u16string report;
    bool reportVisible = false;  // AutoShowBugRep
};

// Every text is escaped for HTML: a report may hold anything.
std::u16string BuildWebPage(const WebPageTexts& texts);

}  // namespace brevant::crashreport
