/*
 * Pure text operations on Windows paths, command-line quoting and web addresses, none of which
 * touch the file system; joining uses backslashes while the trailing-slash helpers look only at
 * forward slashes.
 */
#include "launcher/path_text.h"

#include "base/exception.h"
#include "base/letter_case.h"

namespace brevant {

namespace {

bool IsSlash(char16_t unit) {
    return unit == u'\\' || unit == u'/';
}
// A colon counts as a delimiter, so "C:" joined with "x" gives "C:x" with no backslash between.
bool IsPathDelimiter(char16_t unit) {
    return IsSlash(unit) || unit == u':';
}

// A leading slash or a colon in second place counts: "\\share", "/x", "C:\\x" and "C:x" are all
// absolute.
bool IsAbsolutePath(std::u16string_view path) {
    return (!path.empty() && IsSlash(path[0])) || (path.size() > 1 && path[1] == u':');
}

}  // namespace

bool HasInvalidPathCharacter(std::u16string_view path) {
    for (char16_t unit : path)
        if (unit < u' ' || unit == u'"' || unit == u'<' || unit == u'>' || unit == u'|') return true;
    return false;
}

// "C:\\App" and "application.ini" give "C:\\App\\application.ini"; "C:\\App\\" and "x" get no
// second backslash; "C:\\App" and "D:\\y" give "D:\\y".
std::u16string CombinePath(std::u16string_view first, std::u16string_view second) {
    if (first.empty()) return std::u16string(second);
    if (second.empty()) return std::u16string(first);
    if (HasInvalidPathCharacter(first) || HasInvalidPathCharacter(second))
        throw EArgumentException(u"Invalid characters in path");
    if (IsAbsolutePath(second)) return std::u16string(second);
    if (IsPathDelimiter(first.back())) return std::u16string(first) + std::u16string(second);
    return std::u16string(first) + u'\\' + std::u16string(second);
}

// Only the space unit triggers quoting, not tabs: `say "hi" now` becomes `"say ""hi"" now"`, while
// a text without a space comes back as is even when it holds quotes.
std::u16string QuoteIfSpaced(std::u16string_view text) {
    if (text.find(u' ') == std::u16string_view::npos) return std::u16string(text);
    std::u16string quoted = u"\"";
    for (char16_t unit : text) {
        quoted += unit;
        if (unit == u'"') quoted += u'"';
    }
    return quoted + u'"';
}

// `"a ""b"" c" rest` gives `a "b" c`, dropping everything after the closing quote; without a
// closing quote the text returns unchanged, opening quote included.
std::u16string RemoveSurroundingQuotes(std::u16string_view text) {
    if (text.empty() || text[0] != u'"') return std::u16string(text);
    std::u16string inner;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] != u'"') {
            inner += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == u'"') {
            inner += u'"';
            ++i;
        } else {
            return inner;
        }
    }
    return std::u16string(text);  // no closing quote
}

std::u16string EnsureTrailingSlash(std::u16string_view text) {
    // Only '/' counts: a text ending in a backslash still gets '/' appended, and an empty text
    // stays empty.
    if (text.empty() || text.back() == u'/') return std::u16string(text);
    return std::u16string(text) + u'/';
}

std::u16string StripTrailingSlash(std::u16string_view text) {
    // At most one trailing slash is removed.
    if (!text.empty() && text.back() == u'/') text.remove_suffix(1);
    return std::u16string(text);
}

std::u16string AddHttpPrefix(std::u16string_view text) {
    if (StartsWithIgnoringCase(text, u"http://") || StartsWithIgnoringCase(text, u"https://"))
        return std::u16string(text);
    return u"http://" + std::u16string(text);
}

}  // namespace brevant
