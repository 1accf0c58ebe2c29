// Modules loaded in this process read as mapped PE images, and their import slots led to a
// replacement and back.

#include "base/win32/loaded_image.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "base/pe_image.h"
#include "base/win32/system_functions.h"
#include "crashreport/core/win32/import_redirection.h"

namespace brevant {
namespace {

std::optional<std::uint64_t> ImportSlot(const PeImage& image, const char* module, std::string_view name) {
    for (const PeImportModule& imported : image.Imports()) {
        if (_stricmp(imported.name.c_str(), module) != 0) continue;
        for (const PeImportSlot& slot : imported.slots)
            if (slot.name == name) return slot.value;
    }
    return std::nullopt;
}

TEST(LoadedImageTest, TheTestProgramReadsAsTheLoaderMappedIt) {
    const LoadedImageBytes bytes(GetModuleHandleW(nullptr));
    const auto image = PeImage::Open(bytes, PeLayout::mapped);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Headers().is64Bit, sizeof(void*) == 8);
    EXPECT_EQ(image->Headers().subsystem, pe::kSubsystemWindowsCui);

    // The whole mapping and not a byte beyond it, which belongs to another allocation or none.
    const std::uint64_t end = (std::uint64_t{image->Headers().sizeOfImage} + 0xFFF) & ~std::uint64_t{0xFFF};
    std::uint8_t byte = 0;
    EXPECT_TRUE(bytes.Read(end - 1, &byte, 1));
    EXPECT_FALSE(bytes.Read(end - 1, &byte, 2));
    EXPECT_FALSE(bytes.Read(end, &byte, 1));

    // The slots hold what the loader bound, which is what the system names for these routines.
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    for (const char* name : {"GetCurrentProcessId", "GetModuleHandleW", "VirtualQuery", "IsDebuggerPresent"}) {
        SCOPED_TRACE(name);
        const auto bound = reinterpret_cast<std::uintptr_t>(GetProcAddress(kernel32, name));
        ASSERT_NE(bound, 0u);
        EXPECT_EQ(ImportSlot(*image, "KERNEL32.dll", name), std::optional<std::uint64_t>(bound));
    }
}

TEST(LoadedImageTest, WhatIsNoLoadedModuleReadsAsNoImage) {
    // A copy of valid headers in memory of its own is no mapped image.
    const auto* own = reinterpret_cast<const std::uint8_t*>(GetModuleHandleW(nullptr));
    void* copy = VirtualAlloc(nullptr, 0x1000, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(copy, nullptr);
    std::memcpy(copy, own, 0x1000);
    struct Case {
        const char* what;
        HMODULE module;
    };
    const Case cases[] = {{"no module", nullptr}, {"headers copied elsewhere", static_cast<HMODULE>(copy)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LoadedImageBytes bytes(c.module);
        std::uint8_t byte = 0;
        EXPECT_FALSE(bytes.Read(0, &byte, 1));
        EXPECT_FALSE(PeImage::Open(bytes, PeLayout::mapped));
    }
    VirtualFree(copy, 0, MEM_RELEASE);
}

DWORD WINAPI FakeProcessId() {
    return 0x4242;
}

// The compiler takes import slots for constants and may reuse one it loaded before; a call of
// its own loads the slot each time.
__attribute__((noinline)) DWORD ProcessIdThroughTheImports() {
    return GetCurrentProcessId();
}

TEST(ImportRedirectionTest, CallsThroughTheImportsReachTheReplacementUntilItIsUndone) {
    const auto original =
        SystemFunction<DWORD(WINAPI*)()>(L"kernel32.dll", "GetCurrentProcessId", SystemLibraryUse::IfLoaded);
    ASSERT_NE(original, nullptr);
    const DWORD real = original();
    ASSERT_NE(real, FakeProcessId());
    crashreport::SetImportRedirection(original, &FakeProcessId, true);
    const DWORD redirected = ProcessIdThroughTheImports();
    crashreport::SetImportRedirection(original, &FakeProcessId, false);
    EXPECT_EQ(redirected, FakeProcessId());
    EXPECT_EQ(ProcessIdThroughTheImports(), real);
}

}  // namespace
}  // namespace brevant
