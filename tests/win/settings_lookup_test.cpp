/*
 * Tests how settings are found. VisitLoadedModules walks image modules in address order and stops
 * when its callback returns false. SettingsForModule, SettingsForAddress, SettingsForCaller and
 * FindLinkedSettings map a module, a code address or the calling frame to a settings object.
 * LoadedModulesInWalkOrder records the walk so that order and membership can be checked. The last
 * test sets NoSettings to move lookups onto a second mapped copy of the program and back again,
 * and reloads the settings at the end.
 */
#include "crashreport/settings/win32/settings_lookup.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "scratch_folder.h"
#include "settings_test_modules.h"

namespace brevant::crashreport {
namespace {

std::vector<ModuleHandle> LoadedModulesInWalkOrder() {
    std::vector<ModuleHandle> modules;
    VisitLoadedModules([&modules](ModuleHandle module) {
        modules.push_back(module);
        // Returning true tells the walk to go on.
        return true;
    });
    return modules;
}

bool Contains(const std::vector<ModuleHandle>& modules, ModuleHandle module) {
    return std::find(modules.begin(), modules.end(), module) != modules.end();
}

// This function's address lies in the test program's code.
void CodeOfTheTestProgram() {}

// Gives the settings for the code that called it, seen from a frame of the test program.
__attribute__((noinline)) RefPtr<CrashSettings> SettingsAskedByTheTestProgram() {
    return SettingsForCaller();
}

TEST(SettingsLookupTest, TheCrashReportersModuleIsTheOneItIsLinkedInto) {
    EXPECT_EQ(CrashReporterModule(), TestProgramModule());
}

TEST(SettingsLookupTest, TheWalkFindsEveryLoadedModuleOnceInAddressOrder) {
    const std::vector<ModuleHandle> modules = LoadedModulesInWalkOrder();
    for (const wchar_t* name : {L"ntdll.dll", L"kernel32.dll"}) {
        EXPECT_TRUE(Contains(modules, GetModuleHandleW(name))) << name;
    }
    EXPECT_TRUE(Contains(modules, TestProgramModule()));
    // Sorted with no equal neighbours means each module appears once, in ascending address order.
    EXPECT_TRUE(std::is_sorted(modules.begin(), modules.end()));
    EXPECT_EQ(std::adjacent_find(modules.begin(), modules.end()), modules.end());
}

// The data file is a copy: the program itself may already be loaded as an image by other
// tests, and then the loader hands out that image instead.
TEST(SettingsLookupTest, TheWalkCountsImagesTheLoaderKnowsButNotDataFiles) {
    ScratchFolder folder;
    const std::wstring copy = ToWide(folder.Path()) + L"\\data_file_copy.exe";
    // FALSE lets a copy left from an earlier run be overwritten.
    ASSERT_TRUE(CopyFileW(BuiltProgramPath().c_str(), copy.c_str(), FALSE));
    {
        LoadedProgram dataFile(LoadedProgram::Mapping::DataFile, copy);
        LoadedProgram image(LoadedProgram::Mapping::InertImage);
        ASSERT_NE(dataFile.Handle(), nullptr);
        ASSERT_NE(image.Handle(), nullptr);
        const auto dataFileHandle = reinterpret_cast<std::uintptr_t>(dataFile.Handle());
        // A data-file handle has one of its two low bits set, which tells it apart from an image
        // handle.
        ASSERT_NE(dataFileHandle & 3, 0u) << "mapped as data, not as an image";
        const std::vector<ModuleHandle> modules = LoadedModulesInWalkOrder();
        EXPECT_TRUE(Contains(modules, image.Handle()));
        // With the low bits cleared, the value is the mapping's address, which the walk must not
        // report.
        EXPECT_FALSE(Contains(modules, reinterpret_cast<ModuleHandle>(dataFileHandle & ~std::uintptr_t{3})));
    }
    // The copy is deleted only after both mappings are released at the end of the block.
    DeleteFileW(copy.c_str());
}

TEST(SettingsLookupTest, TheWalkStopsWhenAskedTo) {
    int visited = 0;
    // Returning false at the second module stops the walk there, so exactly two calls are made.
    VisitLoadedModules([&visited](ModuleHandle) { return ++visited < 2; });
    EXPECT_EQ(visited, 2);
}

TEST(SettingsLookupTest, ModulesAndAddressesMapToTheSettingsThatApply) {
    struct Case {
        const char* what;
        RefPtr<CrashSettings> settings;
        bool valid;
        ModuleHandle module;
    };
    // A module without settings gives an invalid object with no module. Addresses outside the test
    // program, whether in kernel32 or in no module at all, still give the test program's valid
    // settings.
    const Case cases[] = {
        {"the executable", SettingsForModule(nullptr), true, TestProgramModule()},
        {"the test program by handle", SettingsForModule(TestProgramModule()), true, TestProgramModule()},
        {"a module without settings", SettingsForModule(Kernel32Module()), false, nullptr},
        {"code of the test program", SettingsForAddress(reinterpret_cast<const void*>(&CodeOfTheTestProgram)), true,
         TestProgramModule()},
        {"code in kernel32",
         SettingsForAddress(
             reinterpret_cast<const void*>(GetProcAddress(static_cast<HMODULE>(Kernel32Module()), "GetTickCount"))),
         true, TestProgramModule()},
        {"an address in no module", SettingsForAddress(reinterpret_cast<const void*>(0x10)), true, TestProgramModule()},
        {"the caller", SettingsAskedByTheTestProgram(), true, TestProgramModule()},
        {"the linked settings", FindLinkedSettings(), true, TestProgramModule()},
    };
    for (const Case& lookup : cases) {
        ASSERT_TRUE(lookup.settings) << lookup.what;
        EXPECT_EQ(lookup.settings->IsValid(), lookup.valid) << lookup.what;
        EXPECT_EQ(lookup.settings->Module(), lookup.module) << lookup.what;
    }
}

// With the program mapped as an image, its settings are the first in the address space
// that link in once the test program's own settings say they do not.
TEST(SettingsLookupTest, SettingsThatDoNotLinkInBorrowFromAModuleWhoseSettingsDo) {
    LoadedProgram program(LoadedProgram::Mapping::InertImage);
    ASSERT_NE(program.Handle(), nullptr);
    RefPtr<CrashSettings> own = SettingsForModule(nullptr);
    // Once the test program's own settings say NoSettings, every lookup, even one from the test
    // program's own code, gives the mapped copy's settings.
    ASSERT_TRUE(own->SetPropBool("NoSettings", true));

    EXPECT_EQ(FindLinkedSettings()->Module(), program.Handle());
    EXPECT_EQ(SettingsForModule(nullptr)->Module(), program.Handle());
    EXPECT_EQ(SettingsForModule(program.Handle())->Module(), program.Handle());
    EXPECT_EQ(SettingsForAddress(reinterpret_cast<const void*>(&CodeOfTheTestProgram))->Module(), program.Handle());

    RefPtr<CrashSettings> programSettings = SettingsForModule(program.Handle());
    ASSERT_TRUE(programSettings->SetPropBool("NoSettings", true));
    // Nobody links in: the settings asked for stay.
    EXPECT_EQ(SettingsForModule(nullptr)->Module(), TestProgramModule());
    EXPECT_EQ(FindLinkedSettings()->Module(), TestProgramModule());
    // Reload restores the test program's built NoSettings for later tests.
    own->Reload();
}

}  // namespace
}  // namespace brevant::crashreport
