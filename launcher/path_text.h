#pragma once
// Text operations on paths and addresses used while resolving the start page.

#include <string>
#include <string_view>

#include "base/path_names.h"

namespace brevant {

// Joins two paths; the second wins when it is absolute. Raises EArgumentException
// "Invalid characters in path" when either holds a control character, '"', '<', '>' or '|'
// (unless one of them is empty, which returns the other unchecked).
std::u16string CombinePath(std::u16string_view first, std::u16string_view second);
bool HasInvalidPathCharacter(std::u16string_view path);

// Wraps a text holding a blank in double quotes, doubling the quotes inside it.
std::u16string QuoteIfSpaced(std::u16string_view text);
// Undoes the quoting of a text that begins with a double quote and has its closing one.
std::u16string RemoveSurroundingQuotes(std::u16string_view text);

std::u16string EnsureTrailingSlash(std::u16string_view text);
std::u16string StripTrailingSlash(std::u16string_view text);
// Puts "http://" in front unless the text already begins with http:// or https://.
std::u16string AddHttpPrefix(std::u16string_view text);

}  // namespace brevant
