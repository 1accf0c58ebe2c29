// The web-mode page: the texts in their places, escaped, and the report revealed or hidden.

#include "crashreport/ui/web_page.h"

#include <gtest/gtest.h>

namespace brevant::crashreport {
namespace {

// The message carries a %LF% marker, which the page must turn into a line break. The report
// carries a script tag, an ampersand and double quotes, so the escaping checks have something to
// catch.
WebPageTexts Texts() {
    WebPageTexts texts;
    texts.title = u"Brevant";
    texts.message = u"An error occurred.%LF%Details below.";
    texts.continueCaption = u"continue application";
    texts.showCaption = u"show bug report";
    texts.report = u"exception message : <script>alert(1)</script> & \"more\"";
    return texts;
}

// The checks look for fragments rather than whole pages, so markup around the asserted parts can
// change without breaking these tests.
bool Has(const std::u16string& page, const std::u16string& part) {
    return page.find(part) != std::u16string::npos;
}

TEST(WebPage, TheMessageButtonsAndHiddenReportAreInPlace) {
    const std::u16string page = BuildWebPage(Texts());
    EXPECT_TRUE(Has(page, u"<title>Brevant</title>"));
    EXPECT_TRUE(
        Has(page, u"font-family:Tahoma,'MS Sans Serif';font-size:13pt\">An error occurred.<br>\r\nDetails below.</p>"));
    EXPECT_TRUE(Has(page, u"value=\"continue application\" onclick=\"history.back()\""));
    EXPECT_TRUE(Has(page, u"value=\"show bug report\""));
    EXPECT_TRUE(Has(page, u"<textarea id=\"bugReport\" cols=\"80\" rows=\"20\" readonly"));
    // Texts() leaves reportVisible at its default, and the report's style then ends in
    // display:none.
    EXPECT_TRUE(Has(page, u"display:none\">"));
    // The report cannot add markup of its own.
    EXPECT_FALSE(Has(page, u"<script>"));
    // Each of < > & and " comes out as &lt; &gt; &amp; &quot; inside the textarea.
    EXPECT_TRUE(Has(page, u"&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;more&quot;</textarea>"));
}

TEST(WebPage, AReportShownAtOnceNeedsNoButton) {
    WebPageTexts texts = Texts();
    texts.reportVisible = true;
    const std::u16string shown = BuildWebPage(texts);
    // Once the report is visible, the show caption does not appear anywhere in the page.
    EXPECT_FALSE(Has(shown, u"show bug report"));
    EXPECT_TRUE(Has(shown, u"display:block\">"));
    texts.reportVisible = false;
    // An empty show caption with a hidden report drops the showButton element altogether.
    texts.showCaption.clear();
    EXPECT_FALSE(Has(BuildWebPage(texts), u"showButton"));
    // A message with markup stays text.
    texts.message = u"<b>bold</b>";
    EXPECT_TRUE(Has(BuildWebPage(texts), u"&lt;b&gt;bold&lt;/b&gt;</p>"));
}

}  // namespace
}  // namespace brevant::crashreport
