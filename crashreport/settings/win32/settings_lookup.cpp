/*
 * Finds the CrashSettings object that serves a module, an address or the caller. It prefers
 * settings that are valid and link in, and otherwise falls back to the module's own settings or
 * the reporter's module. FindLinkedSettings tries the reporter's own module first and then walks
 * the address space. That walk uses VirtualQuery to visit each mapped image once and checks which
 * ones carry a settings resource.
 */
#include "crashreport/settings/win32/settings_lookup.h"

#include <windows.h>

#include <cstdint>
#include <utility>

#include "crashreport/settings/win32/settings_resource.h"
#include "crashreport/settings/win32/win32_settings_host.h"

namespace brevant::crashreport {

namespace {

// Every settings object here is created through the process-wide host.
RefPtr<CrashSettings> NewSettings(ModuleHandle module) {
    return CrashSettings::Create(ProcessSettingsHost(), module);
}

bool ValidAndLinkedIn(const RefPtr<CrashSettings>& settings) {
    return settings && settings->IsValid() && settings->LinkInSettings();
}

// With the UNCHANGED_REFCOUNT flag the lookup takes no module reference, so nothing has to be
// freed; the FROM_ADDRESS flag makes the call read the pointer as an address, not as a name.
ModuleHandle ModuleContaining(const void* address) {
    HMODULE module = nullptr;
    const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    return GetModuleHandleExW(flags, static_cast<const wchar_t*>(address), &module) ? module : nullptr;
}

// A region starting a mapped image the loader knows by file name.
bool StartsLoadedModule(const MEMORY_BASIC_INFORMATION& region, const void* previousAllocation) {
    // Skips regions that are not committed or are marked no-access.
    if (region.State != MEM_COMMIT || (region.Protect & PAGE_NOACCESS) != 0) return false;
    // Only the first region of each allocation counts, so an image is visited once even when it
    // spans several regions.
    if (region.BaseAddress != region.AllocationBase || region.AllocationBase == previousAllocation) return false;
    wchar_t path[MAX_PATH];
    return GetModuleFileNameW(static_cast<HMODULE>(region.AllocationBase), path, MAX_PATH) != 0;
}

// Keeps the first module with a resource as a fallback and replaces it with any later one that
// links in. With A not linked and B linked, taken becomes A and then B, and the walk stops.
RefPtr<CrashSettings> SearchAddressSpace(RefPtr<CrashSettings> taken) {
    VisitLoadedModules([&taken](ModuleHandle module) {
        if (!HasSettingsResource(module)) return true;
        RefPtr<CrashSettings> settings = NewSettings(module);
        if (!taken || settings->LinkInSettings()) taken = settings;
        return !taken->LinkInSettings();
    });
    return taken;
}

}  // namespace

// Worked out once, from the address of this function itself.
ModuleHandle CrashReporterModule() {
    static const ModuleHandle module = ModuleContaining(reinterpret_cast<const void*>(&CrashReporterModule));
    return module;
}

void VisitLoadedModules(const std::function<bool(ModuleHandle)>& visit) {
    MEMORY_BASIC_INFORMATION region{};
    const void* previousAllocation = nullptr;
    std::uintptr_t address = 0;
    // The walk ends when VirtualQuery fails past the last region, or when a visitor returns false.
    while (VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof region) == sizeof region) {
        if (StartsLoadedModule(region, previousAllocation) && !visit(region.AllocationBase)) return;
        previousAllocation = region.AllocationBase;
        const std::uintptr_t next = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
        // Stops if adding the region size wraps past the top of the address space.
        if (next <= address) return;
        address = next;
    }
}

// The crash reporter never runs from a shared runtime package in this program, and the
// development environment's package module belongs to a product outside it, so neither is
// consulted here.
RefPtr<CrashSettings> FindLinkedSettings() {
    RefPtr<CrashSettings> taken;
    const ModuleHandle own = CrashReporterModule();
    // Without a resource in the reporter's module, taken stays null and the search below starts
    // empty.
    if (HasSettingsResource(own)) taken = NewSettings(own);
    if (taken && taken->LinkInSettings()) return taken;
    return SearchAddressSpace(std::move(taken));
}

RefPtr<CrashSettings> SettingsForModule(ModuleHandle module) {
    // A null module means the process's executable.
    if (module == nullptr) module = GetModuleHandleW(nullptr);
    RefPtr<CrashSettings> settings = NewSettings(module);
    // Not running from a shared runtime package: invalid settings stay and read the defaults.
    if (!settings->IsValid() || settings->LinkInSettings()) return settings;
    RefPtr<CrashSettings> linked = FindLinkedSettings();
    return ValidAndLinkedIn(linked) ? linked : settings;
}

RefPtr<CrashSettings> SettingsForAddress(const void* address) {
    const ModuleHandle own = CrashReporterModule();
    RefPtr<CrashSettings> taken;
    const ModuleHandle module = ModuleContaining(address);
    if (module != nullptr && module != own && HasSettingsResource(module)) taken = NewSettings(module);
    // Searches only when the address's module gave no settings, or gave valid ones that do not
    // link in.
    if (!taken || (taken->IsValid() && !taken->LinkInSettings())) {
        RefPtr<CrashSettings> linked = FindLinkedSettings();
        if (!taken || ValidAndLinkedIn(linked)) taken = linked;
    }
    // Falls back to the reporter's own module when nothing else was found.
    return taken ? taken : NewSettings(own);
}

// Kept out of line so that the return address belongs to the function that called
// SettingsForCaller.
__attribute__((noinline)) RefPtr<CrashSettings> SettingsForCaller() {
    return SettingsForAddress(__builtin_return_address(0));
}

}  // namespace brevant::crashreport
