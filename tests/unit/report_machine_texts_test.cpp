// The texts of the machine facts in the report header.

#include <gtest/gtest.h>

#include "crashreport/report/report_header.h"

namespace brevant::crashreport {
namespace {

// Width, height and depth print as plain decimals in the form "WxH, B bit"; zeros and the largest
// 32-bit width come out unchanged.
TEST(ReportMachineTexts, DisplayMode) {
    struct Case {
        std::uint32_t width, height, bits;
        const char16_t* text;
    };
    const Case cases[] = {
        {1920, 1080, 32, u"1920x1080, 32 bit"},
        {640, 480, 8, u"640x480, 8 bit"},
        {0, 0, 0, u"0x0, 0 bit"},
        {4294967295u, 7680, 24, u"4294967295x7680, 24 bit"},
    };
    for (const Case& c : cases) EXPECT_EQ(DisplayModeText(c.width, c.height, c.bits), c.text);
}

TEST(ReportMachineTexts, ProcessorNamesLoseTheirPadding) {
    struct Case {
        const char16_t* name;
        const char16_t* collapsed;
    };
    // Runs of spaces shrink to one and leading or trailing spaces go, so an all-blank name becomes
    // empty; a tab is kept as it is, as "a\tb  c" shows.
    const Case cases[] = {
        {u"", u""},
        {u"   ", u""},
        {u"Intel(R) Core(TM) i7", u"Intel(R) Core(TM) i7"},
        {u"        Intel(R) Xeon(R) CPU   E5-2670  0 @ 2.60GHz", u"Intel(R) Xeon(R) CPU E5-2670 0 @ 2.60GHz"},
        {u"AMD Ryzen 9   ", u"AMD Ryzen 9"},
        {u"a\tb  c", u"a\tb c"},
    };
    for (const Case& c : cases) EXPECT_EQ(CollapsedBlanks(c.name), c.collapsed);
}

TEST(ReportMachineTexts, CompiledWith) {
    // The flag picks x86_64 when true and i686 when false, and the version text is copied as
    // given.
    EXPECT_EQ(CompiledWithText("13-win32", true), u"MinGW-w64 GCC 13-win32 (x86_64)");
    EXPECT_EQ(CompiledWithText("10.0.1", false), u"MinGW-w64 GCC 10.0.1 (i686)");
}

TEST(ReportMachineTexts, TheExecutablesDriveIsListedWhenItIsAnotherOne) {
    struct Case {
        const char16_t* executable;
        const char16_t* windows;
        bool other;
    };
    // Drive letters compare without regard to case; an empty executable path, an empty Windows
    // path or a path without a drive, such as "D", never counts as another drive.
    const Case cases[] = {
        {u"C:\\Apps\\a.exe", u"C:\\Windows", false},
        {u"c:\\Apps\\a.exe", u"C:\\Windows", false},
        {u"D:\\Apps\\a.exe", u"C:\\Windows", true},
        {u"d:\\Apps\\a.exe", u"C:\\Windows", true},
        {u"", u"C:\\Windows", false},
        {u"D:\\a.exe", u"", false},
        {u"D", u"C:\\Windows", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExecutableOnOtherDrive(c.executable, c.windows), c.other) << std::u16string(c.executable).size();
}

}  // namespace
}  // namespace brevant::crashreport
