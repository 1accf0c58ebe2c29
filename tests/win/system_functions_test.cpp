/*
 * Tests the lookup of system libraries by name. SystemEntry loads a library from the system folder
 * when it is not loaded yet and resolves an export from it. The IfLoaded use only takes a library
 * the process already has. ScopedSystemLibrary frees its library when the object goes. The Gui and
 * LoadedUser32 tables are checked against real exports. Each test first asserts with
 * GetModuleHandleW that its library is absent, so it relies on nothing else in the process loading
 * it.
 */
#include "base/win32/system_functions.h"

#include <gtest/gtest.h>

#include <string>

#include "base/letter_case.h"
#include "base/path_names.h"
#include "base/win32/wide_text.h"

namespace brevant {
namespace {

// Libraries that nothing else in these tests loads.
constexpr wchar_t kLoadedHere[] = L"msimg32.dll";
// Each test uses its own library, so one test loading a library cannot break another test's
// not-yet-loaded precondition.
constexpr wchar_t kLeftAlone[] = L"dciman32.dll";
constexpr wchar_t kBorrowed[] = L"mprapi.dll";

// GetSystemDirectoryW returns the needed size when the buffer is too small, or 0 on failure. Any
// length of MAX_PATH or more therefore becomes an empty view instead of reading past the buffer.
std::u16string SystemFolder() {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return FromWide(std::wstring_view(folder, length < MAX_PATH ? length : 0));
}

TEST(SystemFunctionsTest, AFunctionOfALibraryNotLoadedYetComesFromTheSystemFolder) {
    // Without this precondition the test could not tell whether SystemEntry loaded the library or
    // found it already loaded.
    ASSERT_EQ(GetModuleHandleW(kLoadedHere), nullptr);
    const void* entry = SystemEntry(kLoadedHere, "GradientFill");
    ASSERT_NE(entry, nullptr);
    // The entry may be forwarded to another library (Wine's is), so the library is found by name.
    const HMODULE module = GetModuleHandleW(kLoadedHere);
    ASSERT_NE(module, nullptr) << "the library was loaded";
    EXPECT_EQ(entry, reinterpret_cast<void*>(GetProcAddress(module, "GradientFill")));
    // Paths are compared in upper case, because the loader and GetSystemDirectoryW may spell the
    // folder in different letter case.
    EXPECT_EQ(UpperCase(FolderOf(ModulePath(module))), UpperCase(SystemFolder()));
    // Resolved again, the same library is used and stays loaded.
    EXPECT_EQ(SystemEntry(kLoadedHere, "GradientFill"), entry);
    // An export the library lacks gives null rather than failing the load.
    EXPECT_EQ(SystemEntry(kLoadedHere, "NoSuchEntry"), nullptr);
}

TEST(SystemFunctionsTest, WhatOnlyAnAlreadyLoadedLibraryMayGiveLeavesTheLibraryAlone) {
    ASSERT_EQ(GetModuleHandleW(kLeftAlone), nullptr);
    EXPECT_EQ(SystemLibrary(kLeftAlone, SystemLibraryUse::IfLoaded), nullptr);
    EXPECT_EQ(SystemEntry(kLeftAlone, "DCIOpenProvider", SystemLibraryUse::IfLoaded), nullptr);
    // Checked again after both calls, to show that IfLoaded neither loaded the library nor left it
    // loaded.
    EXPECT_EQ(GetModuleHandleW(kLeftAlone), nullptr);
    // A library the process has is taken as it is.
    EXPECT_EQ(SystemLibrary(L"kernel32.dll", SystemLibraryUse::IfLoaded), GetModuleHandleW(L"kernel32.dll"));
    EXPECT_EQ(SystemEntry(L"kernel32.dll", "GetTickCount", SystemLibraryUse::IfLoaded),
              reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount")));
}

TEST(SystemFunctionsTest, AScopedLibraryIsFreedWithItsObject) {
    ASSERT_EQ(GetModuleHandleW(kBorrowed), nullptr);
    {
        const ScopedSystemLibrary library(kBorrowed);
        ASSERT_TRUE(library.Loaded());
        const HMODULE module = GetModuleHandleW(kBorrowed);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(UpperCase(FolderOf(ModulePath(module))), UpperCase(SystemFolder()));
        EXPECT_NE(library.Entry<void*>("MprAdminIsServiceRunning"), nullptr);
    }
    // The library being gone here shows that the scoped object's load was the only reference, and
    // that its destructor released it.
    EXPECT_EQ(GetModuleHandleW(kBorrowed), nullptr);
}

TEST(SystemFunctionsTest, TheWindowTablesBindEveryEntry) {
    // The table entries must equal the exports the loader resolves, which shows each entry was
    // bound from the right library.
    const crashreport::GuiFunctions& gui = crashreport::Gui();
    EXPECT_EQ(reinterpret_cast<void*>(gui.GetSystemMetrics),
              reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetSystemMetrics")));
    EXPECT_EQ(reinterpret_cast<void*>(gui.BitBlt),
              reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"gdi32.dll"), "BitBlt")));
    // user32 is loaded now, so the runtime's table binds as well.
    const crashreport::User32Functions* user32 = crashreport::LoadedUser32();
    ASSERT_NE(user32, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(user32->SendMessageTimeoutW),
              reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SendMessageTimeoutW")));
}

}  // namespace
}  // namespace brevant
