#include "base/path_names.h"

#include <gtest/gtest.h>

#include "fake_platform.h"

namespace brevant {
namespace {

using testing::U8;

// One path and what each part function makes of it.
struct PathCase {
    std::u16string path;
    std::u16string fileName;             // FileNameOf
    std::u16string folder;               // FolderOf
    std::u16string folderWithSeparator;  // FolderWithSeparatorOf
    std::u16string fileNamePart;         // FileNamePart
    std::u16string directoryPart;        // DirectoryPart
};

TEST(PathNamesTest, PartsOfAPath) {
    const PathCase cases[] = {
        {u"C:\\Apps\\MyApp.exe", u"MyApp.exe", u"C:\\Apps", u"C:\\Apps\\", u"MyApp.exe", u"C:\\Apps"},
        {u"C:/ff/firefox.exe", u"firefox.exe", u"C:/ff", u"C:/ff/", u"firefox.exe", u"C:/ff"},
        {u"a\\b/c.txt", u"c.txt", u"a\\b", u"a\\b/", u"c.txt", u"a\\b"},
        {u"a/b\\c.txt", u"c.txt", u"a/b", u"a/b\\", u"c.txt", u"a/b"},
        // No separator at all.
        {u"MyApp.exe", u"MyApp.exe", u"", u"", u"MyApp.exe", u""},
        {u"", u"", u"", u"", u"", u""},
        // A trailing separator leaves an empty name.
        {u"C:\\dir\\", u"", u"C:\\dir", u"C:\\dir\\", u"", u"C:\\dir"},
        // Drive roots: only DirectoryPart keeps the root's backslash, and only the "Part"
        // functions end a drive at its colon.
        {u"C:\\MyApp.exe", u"MyApp.exe", u"C:", u"C:\\", u"MyApp.exe", u"C:\\"},
        {u"C:\\", u"", u"C:", u"C:\\", u"", u"C:\\"},
        {u"C:MyApp.exe", u"C:MyApp.exe", u"", u"", u"MyApp.exe", u"C:"},
        {u"C:", u"C:", u"", u"", u"", u"C:"},
        {u"\\MyApp.exe", u"MyApp.exe", u"", u"\\", u"MyApp.exe", u"\\"},
        {u"/x/MyApp.exe", u"MyApp.exe", u"/x", u"/x/", u"MyApp.exe", u"/x"},
        {u"\\\\server\\share\\MyApp.exe", u"MyApp.exe", u"\\\\server\\share", u"\\\\server\\share\\", u"MyApp.exe",
         u"\\\\server\\share"},
        // A doubled separator: the folder functions cut at the last one only.
        {u"a\\\\b", u"b", u"a\\", u"a\\\\", u"b", u"a\\\\"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(U8(c.path));
        EXPECT_EQ(FileNameOf(c.path), c.fileName);
        EXPECT_EQ(FolderOf(c.path), c.folder);
        EXPECT_EQ(FolderWithSeparatorOf(c.path), c.folderWithSeparator);
        EXPECT_EQ(FileNamePart(c.path), c.fileNamePart);
        EXPECT_EQ(DirectoryPart(c.path), c.directoryPart);
    }
}

TEST(PathNamesTest, Extensions) {
    const struct {
        std::u16string path, withoutExtension, asHtml;
    } cases[] = {
        {u"C:\\Apps\\MyApp.exe", u"MyApp", u"C:\\Apps\\MyApp.html"},
        // A dot in a folder is no extension.
        {u"C:\\my.dir\\MyApp", u"MyApp", u"C:\\my.dir\\MyApp.html"},
        {u"C:/my.dir/MyApp", u"MyApp", u"C:/my.dir/MyApp.html"},
        {u"C:my.app", u"my", u"C:my.html"},
        {u"a.b.exe", u"a.b", u"a.b.html"},
        {u"archive.tar.gz", u"archive.tar", u"archive.tar.html"},
        {u"MyApp", u"MyApp", u"MyApp.html"},
        {u"C:\\x.y\\", u"", u"C:\\x.y\\.html"},
        {u"", u"", u".html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.path));
        EXPECT_EQ(NameWithoutExtension(c.path), c.withoutExtension);
        EXPECT_EQ(ReplaceExtension(c.path, u".html"), c.asHtml);
    }
}

}  // namespace
}  // namespace brevant
