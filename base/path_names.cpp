/*
 * Splits paths into file name, folder and extension by searching backward for the last delimiter.
 * The first three functions treat only "\" and "/" as delimiters, so a drive colon stays inside
 * the file name. The rest also stop at ":", so "C:a.txt" yields the name "a.txt". Each returns a
 * new string copied from a slice of the view and never looks at the file system.
 */
#include "base/path_names.h"

namespace brevant {

namespace {

constexpr std::u16string_view kSeparators = u"\\/";
constexpr std::u16string_view kSeparatorsAndDrive = u"\\/:";

bool IsSeparator(char16_t unit) {
    return unit == u'\\' || unit == u'/';
}
bool IsDelimiter(char16_t unit) {
    return IsSeparator(unit) || unit == u':';
}

}  // namespace

std::u16string FileNameOf(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(kSeparators);
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

std::u16string FolderOf(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(kSeparators);
    return std::u16string(slash == std::u16string_view::npos ? std::u16string_view() : path.substr(0, slash));
}

std::u16string FolderWithSeparatorOf(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(kSeparators);
    return std::u16string(slash == std::u16string_view::npos ? std::u16string_view() : path.substr(0, slash + 1));
}

std::u16string FileNamePart(std::u16string_view path) {
    const std::size_t delimiter = path.find_last_of(kSeparatorsAndDrive);
    return std::u16string(delimiter == std::u16string_view::npos ? path : path.substr(delimiter + 1));
}

std::u16string DirectoryPart(std::u16string_view path) {
    const std::size_t delimiter = path.find_last_of(kSeparatorsAndDrive);
    if (delimiter == std::u16string_view::npos) return {};
    // Example: "C:\a.txt" finds "\" at 2, and the character before it is ":", so length stays 3
    // and gives "C:\". In "C:\d\a.txt" the "\" at 4 follows "d", so length drops to 4 and gives
    // "C:\d".
    std::size_t length = delimiter + 1;
    // A separator right after a drive, a root or another separator stays: "C:\", "\".
    if (IsSeparator(path[delimiter]) && delimiter > 0 && !IsDelimiter(path[delimiter - 1])) --length;
    return std::u16string(path.substr(0, length));
}

std::u16string NameWithoutExtension(std::u16string_view path) {
    std::u16string name = FileNamePart(path);
    // Only the last dot counts, so "a.tar.gz" gives "a.tar", and a name that starts with its only
    // dot, like ".profile", gives an empty name.
    const std::size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? name : name.substr(0, dot);
}

std::u16string ReplaceExtension(std::u16string_view path, std::u16string_view extension) {
    std::size_t nameStart = path.find_last_of(kSeparatorsAndDrive);
    nameStart = nameStart == std::u16string_view::npos ? 0 : nameStart + 1;
    const std::size_t dot = path.rfind(u'.');
    // A dot before nameStart belongs to a folder, as in "d.x\a", so the extension is appended
    // rather than cutting into the folder.
    const std::u16string_view stem = (dot == std::u16string_view::npos || dot < nameStart) ? path : path.substr(0, dot);
    return std::u16string(stem) + std::u16string(extension);
}

}  // namespace brevant
