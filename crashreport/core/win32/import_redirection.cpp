/*
 * Rewrites import slots of loaded modules. Each module's parsed imports are walked, and any slot
 * whose current value equals target is overwritten with replacement while its page is briefly made
 * writable. LoadedModules supplies the modules and falls back to the main executable alone. Slots
 * are matched by value, so a second call with target and replacement swapped leads them back.
 */
#include "crashreport/core/win32/import_redirection.h"

#include <algorithm>
#include <cstdint>

#include "base/pe_image.h"
#include "base/win32/loaded_image.h"
#include "base/win32/system_functions.h"

namespace brevant::crashreport {

namespace {

// Replaces every import slot that holds target with replacement, in one module.
void RedirectImports(HMODULE module, const void* target, const void* replacement) {
    const LoadedImageBytes bytes(module);
    const auto image = PeImage::Open(bytes, PeLayout::mapped);
    // Slots of another width than this process's hold nothing it could call.
    if (!image || image->Headers().is64Bit != (sizeof(void*) == 8)) return;
    for (const PeImportModule& imported : image->Imports()) {
        for (const PeImportSlot& entry : imported.slots) {
            // Only exact matches are changed; a slot holding any other address is left alone.
            if (entry.value != reinterpret_cast<std::uintptr_t>(target)) continue;
            auto* slot = reinterpret_cast<const void**>(bytes.Base() + entry.address);
            DWORD protection = 0;
            // A slot whose protection cannot be changed is skipped and keeps its old value.
            if (!VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &protection)) continue;
            *slot = replacement;
            // Puts back the protection the page had before the write.
            VirtualProtect(slot, sizeof(*slot), protection, &protection);
        }
    }
}

}  // namespace

std::vector<HMODULE> LoadedModules() {
    using Enumerate = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, LPDWORD);
    auto enumerate = SystemFunction<Enumerate>(L"kernel32.dll", "K32EnumProcessModules", SystemLibraryUse::IfLoaded);
    std::vector<HMODULE> modules(512);
    DWORD needed = 0;
    if (!enumerate || !enumerate(GetCurrentProcess(), modules.data(), modules.size() * sizeof(HMODULE), &needed))
        return {GetModuleHandleW(nullptr)};
    // The list is cut at the buffer's 512 entries: if needed reports 600 modules, only the first
    // 512 are kept.
    modules.resize(std::min<std::size_t>(needed / sizeof(HMODULE), modules.size()));
    return modules;
}

void RedirectImportsEverywhere(const void* target, const void* replacement) {
    if (!target || !replacement) return;
    for (HMODULE module : LoadedModules()) RedirectImports(module, target, replacement);
}

}  // namespace brevant::crashreport
