/*
 * Checks the launcher's path text helpers against tables of inputs and expected outputs: the
 * joining done by CombinePath, its rejection of invalid characters, and the quoting, unquoting,
 * slash and http prefix helpers. Each table entry runs under SCOPED_TRACE with its input converted
 * by U8, so a failing expectation names the case that produced it.
 */
#include "launcher/path_text.h"

#include <gtest/gtest.h>

#include "base/exception.h"
#include "fake_platform.h"

namespace brevant {
namespace {

using testing::U8;

// One input and the output expected for it from a helper that takes a single string view.
struct Pair {
    std::u16string input, expected;
};

// Takes the helper as a plain function pointer, so only non-overloaded functions with exactly this
// signature can be passed.
void ExpectEach(std::u16string (*operation)(std::u16string_view), std::initializer_list<Pair> cases) {
    for (const Pair& c : cases) {
        SCOPED_TRACE(U8(c.input));
        EXPECT_EQ(operation(c.input), c.expected);
    }
}

// An empty side yields the other side untouched and unchecked. A separator is added only when the
// first side does not already end in a backslash or slash, and not after a bare drive such as
// "C:". A second side with a drive or a leading slash replaces the first. The characters ? and *
// pass.
TEST(CombinePathTest, JoinsOrLetsAnAbsoluteSecondPathWin) {
    const struct {
        std::u16string first, second, expected;
    } cases[] = {
        {u"", u"x.ini", u"x.ini"},
        {u"C:\\out", u"", u"C:\\out"},
        {u"", u"a|b", u"a|b"},  // an empty side skips validation
        {u"a<b", u"", u"a<b"},
        {u"C:\\out", u"index.html", u"C:\\out\\index.html"},
        {u"C:\\out\\", u"index.html", u"C:\\out\\index.html"},
        {u"C:/out/", u"index.html", u"C:/out/index.html"},
        {u"C:", u"index.html", u"C:index.html"},
        {u"C:\\out", u"D:\\x.html", u"D:\\x.html"},
        {u"C:\\out", u"\\x.html", u"\\x.html"},
        {u"C:\\out", u"/x.html", u"/x.html"},
        {u"C:\\out", u"sub\\x.html", u"C:\\out\\sub\\x.html"},
        {u"C:\\out", u"?*.html", u"C:\\out\\?*.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.first + u" + " + c.second));
        EXPECT_EQ(CombinePath(c.first, c.second), c.expected);
    }
}

// Every case must throw EArgumentException with this message. The last case shows that the first
// side is checked even though an absolute second side would otherwise win.
TEST(CombinePathTest, RejectsInvalidCharactersOnEitherSide) {
    const struct {
        std::u16string first, second;
    } cases[] = {
        {u"\"C:\\out\"", u"index.html"},
        {u"C:\\out", u"a<b"},
        {u"C:\\out", u"a>b"},
        {u"a|b", u"x"},
        {u"a\tb", u"x"},
        {u"a", u"\x1F"},
        {u"a|b", u"C:\\absolute.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.first + u" + " + c.second));
        try {
            CombinePath(c.first, c.second);
            // Reached only when CombinePath returned without throwing.
            ADD_FAILURE() << "no error";
        } catch (const EArgumentException& error) {
            EXPECT_EQ(error.Message(), u"Invalid characters in path");
        }
    }
}

// Quotes are added only when the text holds a space, and a tab does not count. Inner quotes are
// then doubled, so a"b c becomes "a""b c".
TEST(PathTextTest, QuoteIfSpaced) {
    ExpectEach(QuoteIfSpaced, {
                                  {u"", u""},
                                  {u"C:\\out", u"C:\\out"},
                                  {u"C:\\my out", u"\"C:\\my out\""},
                                  {u"a\"b c", u"\"a\"\"b c\""},
                                  {u"a\tb", u"a\tb"},
                                  {u"a\"b", u"a\"b"},
                                  {u" ", u"\" \""},
                              });
}

// Only a leading quote starts unquoting. A doubled quote inside becomes one, text after the
// closing quote is dropped, and an unclosed quote leaves the input as it was.
TEST(PathTextTest, RemoveSurroundingQuotes) {
    ExpectEach(RemoveSurroundingQuotes, {
                                            {u"\"C:\\a b\\x.exe\"", u"C:\\a b\\x.exe"},
                                            {u"\"a\"\"b\"", u"a\"b"},
                                            {u"\"a\" rest", u"a"},
                                            {u"\"unclosed", u"\"unclosed"},
                                            {u"plain\"", u"plain\""},
                                            {u"\"\"", u""},
                                            {u"", u""},
                                        });
}

TEST(PathTextTest, TrailingSlashAndHttpPrefix) {
    // Appends '/' even after a backslash; empty text stays empty.
    ExpectEach(EnsureTrailingSlash, {{u"", u""}, {u"a", u"a/"}, {u"a/", u"a/"}, {u"a\\", u"a\\/"}});
    // Removes at most one trailing '/', and never a backslash.
    ExpectEach(StripTrailingSlash, {{u"", u""}, {u"a/", u"a"}, {u"a//", u"a/"}, {u"a\\", u"a\\"}, {u"/", u""}});
    ExpectEach(AddHttpPrefix, {
                                  {u"host", u"http://host"},
                                  {u"HTTP://host", u"HTTP://host"},
                                  {u"Https://host", u"Https://host"},
                                  {u"http:/host", u"http://http:/host"},
                                  {u"ftp://host", u"http://ftp://host"},
                                  {u"httpsx://host", u"http://httpsx://host"},
                                  {u"", u"http://"},
                              });
}

}  // namespace
}  // namespace brevant
