/*
 * Builds the HTML page as one UTF-16 string. It holds the escaped title and message, a Continue
 * button that goes back in history, and an optional button to reveal the report. The report sits
 * in a text area that is shown or hidden from the start. Every text passes through Escaped before
 * entering the markup.
 */
#include "crashreport/ui/web_page.h"

namespace brevant::crashreport {

namespace {

// Both quote kinds are escaped, so a text can stand inside either kind of attribute as well as in
// element content.
std::u16string Escaped(const std::u16string& text) {
    std::u16string escaped;
    escaped.reserve(text.size());
    for (char16_t unit : text) {
        switch (unit) {
            case u'&':
                escaped += u"&amp;";
                break;
            case u'<':
                escaped += u"&lt;";
                break;
            case u'>':
                escaped += u"&gt;";
                break;
            case u'"':
                escaped += u"&quot;";
                break;
            case u'\'':
                escaped += u"&#39;";
                break;
            default:
                escaped += unit;
        }
    }
    return escaped;
}

std::u16string WithLineBreaks(std::u16string text) {
    const std::u16string mark = u"%LF%", lineBreak = u"<br>\r\n";
    // The search resumes after the inserted break, so the replacement is never scanned again.
    for (std::size_t at = 0; (at = text.find(mark, at)) != std::u16string::npos; at += lineBreak.size())
        text.replace(at, mark.size(), lineBreak);
    return text;
}

}  // namespace

std::u16string BuildWebPage(const WebPageTexts& texts) {
    // Escaping comes first so the <br> tags survive it; "%LF%" holds none of the escaped
    // characters, so the marks pass through escaping unchanged.
    std::u16string page = u"<html><head><title>" + Escaped(texts.title) +
                          u"</title></head>\r\n<body style=\"margin:0;height:100%\">\r\n"
                          u"<p style=\"font-family:Tahoma,'MS Sans Serif';font-size:13pt\">" +
                          WithLineBreaks(Escaped(texts.message)) + u"</p>\r\n";
    page += u"<input type=\"button\" value=\"" + Escaped(texts.continueCaption) + u"\" onclick=\"history.back()\">\r\n";
    // The reveal button appears only when the report starts hidden and a caption is given. Its
    // click shows the text area and hides the button itself.
    if (!texts.reportVisible && !texts.showCaption.empty())
        page += u"<input type=\"button\" id=\"showButton\" value=\"" + Escaped(texts.showCaption) +
                u"\" onclick=\"document.getElementById('bugReport').style.display='block';"
                u"this.style.display='none'\">\r\n";
    page += u"<textarea id=\"bugReport\" cols=\"80\" rows=\"20\" readonly style=\"width:100%;height:100%;display:" +
            std::u16string(texts.reportVisible ? u"block" : u"none") + u"\">" + Escaped(texts.report) +
            u"</textarea>\r\n</body></html>";
    return page;
}

}  // namespace brevant::crashreport
