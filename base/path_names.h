#pragma once
// The parts of a Windows path as texts: its file name, its folder and its extension. Both
// "\" and "/" separate folders; the functions that say so also end a drive at its colon.

#include <string>
#include <string_view>

namespace brevant {

// The text after the last "\" or "/"; the whole path when it has none.
std::u16string FileNameOf(std::u16string_view path);
// The text before the last "\" or "/" ("C:\a.txt" gives "C:"); empty when it has none.
std::u16string FolderOf(std::u16string_view path);
// The text up to and with the last "\" or "/"; empty when it has none.
std::u16string FolderWithSeparatorOf(std::u16string_view path);

// The text after the last "\", "/" or ":"; the whole path when it has none.
std::u16string FileNamePart(std::u16string_view path);
// The directory of a file path without a trailing separator; a root keeps its backslash
// ("C:\a.txt" gives "C:\", "C:a.txt" gives "C:").
std::u16string DirectoryPart(std::u16string_view path);

// The file name part (after "\", "/" or ":") without its extension.
std::u16string NameWithoutExtension(std::u16string_view path);
// Replaces the extension (from the last "." of the file name part) or appends one.
std::u16string ReplaceExtension(std::u16string_view path, std::u16string_view extension);

}  // namespace brevant
