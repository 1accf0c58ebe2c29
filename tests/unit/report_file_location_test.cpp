// Where the bug report file goes: the setting's file, its replacement and when each is used.

#include <gtest/gtest.h>

#include "crashreport/delivery/report_file_location.h"

namespace brevant::crashreport {
namespace {

// The folder C:\Apps\Tool is the base for relative settings, and the file name without its
// extension names the fallback folder.
constexpr char16_t kProgram[] = u"C:\\Apps\\Tool\\Brevant.exe";

TEST(ReportFileLocation, TheSettingsFile) {
    struct Case {
        const char16_t* setting;
        const char16_t* path;
        bool namesFolder;
    };
    // Only a bare file name counts as not naming a folder; a separator, "..", a root, a drive or a
    // share path does. A rooted path such as "\reports" takes the program's drive.
    const Case cases[] = {
        {u"bugreport.txt", u"C:\\Apps\\Tool\\bugreport.txt", false},
        {u"logs\\bugreport.txt", u"C:\\Apps\\Tool\\logs\\bugreport.txt", true},
        {u"..\\bugreport.txt", u"C:\\Apps\\bugreport.txt", true},
        {u"\\reports\\bugreport.txt", u"C:\\reports\\bugreport.txt", true},
        {u"D:\\reports\\bugreport.txt", u"D:\\reports\\bugreport.txt", true},
        {u"\\\\server\\share\\bugreport.txt", u"\\\\server\\share\\bugreport.txt", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SavedReportFilePath(c.setting, kProgram), c.path);
        // The streamed setting length helps tell the cases apart when one fails.
        EXPECT_EQ(ReportFileSettingNamesFolder(c.setting), c.namesFolder) << std::u16string(c.setting).size();
    }
}

TEST(ReportFileLocation, TheReplacementBelowTheUsersApplicationData) {
    struct Case {
        const char16_t* programPath;
        const char16_t* setting;
        const char16_t* pattern;
    };
    // The pattern is %userappdata%, then the program's file name without its last extension, then
    // the setting. "My.Tool.exe" keeps "My.Tool", a forward slash also separates, and an empty
    // program path leaves an empty folder between two backslashes.
    const Case cases[] = {
        {kProgram, u"bugreport.txt", u"%userappdata%\\Brevant\\bugreport.txt"},
        {u"C:\\a.b\\My.Tool.exe", u"r.txt", u"%userappdata%\\My.Tool\\r.txt"},
        {u"C:/x/noextension", u"r.txt", u"%userappdata%\\noextension\\r.txt"},
        {u"", u"r.txt", u"%userappdata%\\\\r.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReportFileFallbackPattern(c.setting, c.programPath), c.pattern);

    // Colons after the first two characters become dots, so "12:30:05" turns into "12.30.05",
    // while the drive colon of "C:" stays.
    EXPECT_EQ(WithoutColonsPastDrive(u"C:\\Users\\a\\bug 12:30:05.txt"), u"C:\\Users\\a\\bug 12.30.05.txt");
    EXPECT_EQ(WithoutColonsPastDrive(u"C:"), u"C:");
    EXPECT_EQ(WithoutColonsPastDrive(u"::a:"), u"::a.") << "only past the drive's two characters";
}

TEST(ReportFileLocation, WhichFileASaveWrites) {
    // A given file wins whatever the second flag says; the setting's file is written only when no
    // file is given and the second flag is set, and otherwise no file is written.
    EXPECT_EQ(ReportFileTargetOf(true, true), ReportFileTarget::given);
    EXPECT_EQ(ReportFileTargetOf(true, false), ReportFileTarget::given);
    EXPECT_EQ(ReportFileTargetOf(false, true), ReportFileTarget::setting);
    EXPECT_EQ(ReportFileTargetOf(false, false), ReportFileTarget::none);
}

TEST(ReportFileLocation, TheReplacementOnlyForAnUnusablePlainSettingFile) {
    struct Case {
        const char16_t* setting;
        bool usingSettingFile, usable;
        bool fallback;
    };
    // Only a bare setting name that is in use and not usable takes the replacement; a setting that
    // names a folder or a drive never does.
    const Case cases[] = {
        {u"bugreport.txt", true, false, true},   {u"bugreport.txt", true, true, false},
        {u"bugreport.txt", false, false, false}, {u"logs\\bugreport.txt", true, false, false},
        {u"C:\\r\\b.txt", true, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UsesReportFileFallback(c.setting, c.usingSettingFile, c.usable), c.fallback)
            << c.usingSettingFile << c.usable;
    }
}

}  // namespace
}  // namespace brevant::crashreport
