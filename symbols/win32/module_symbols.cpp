/*
 * Maps addresses of the running process to the symbol stores packed into its modules as resources.
 * A store is unpacked the first time its module is asked about and then kept for the life of the
 * process in a table keyed by module, so every lookup shares one copy. Each address query finds
 * the module holding the address through the loader, turns the address into a 32-bit offset from
 * the module base, asks that store, and adds the base back to any address it returns.
 */
#include "symbols/win32/module_symbols.h"

#include <windows.h>

#include <map>
#include <memory>
#include <mutex>

#include "base/utf16_text.h"
#include "symbols/embedded_store.h"

namespace brevant::symbols {

namespace {

// Nothing when the resource is absent, cannot be locked or is empty; the bytes passed on lie
// inside the module's loaded resource.
std::optional<SymbolStore> LoadStore(HMODULE module) {
    const std::wstring type(kStoreResourceType.begin(), kStoreResourceType.end());
    const std::wstring name(kStoreResourceName.begin(), kStoreResourceName.end());
    HRSRC resource = FindResourceW(module, name.c_str(), type.c_str());
    if (!resource) return std::nullopt;
    HGLOBAL loaded = LoadResource(module, resource);
    const auto* bytes = static_cast<const std::uint8_t*>(loaded ? LockResource(loaded) : nullptr);
    const DWORD size = SizeofResource(module, resource);
    if (!bytes || size == 0) return std::nullopt;
    return OpenPackedStore(std::span(bytes, size));
}

// Where an address lies: its module, that module's store and the offset inside it.
struct Placement {
    const void* module = nullptr;
    const SymbolStore* store = nullptr;
    std::uint32_t offset = 0;
};

Placement Place(std::uintptr_t address) {
    Placement placement;
    placement.module = ModuleOfAddress(address);
    if (!placement.module) return placement;
    const auto base = reinterpret_cast<std::uintptr_t>(placement.module);
    // Store offsets are 32 bits, so an address more than 4 GiB past its module base gets no store.
    if (address - base > 0xFFFFFFFFu) return placement;
    placement.store = ModuleSymbolStore(placement.module);
    placement.offset = static_cast<std::uint32_t>(address - base);
    return placement;
}

}  // namespace

// The reference count is left unchanged, so there is nothing to release; null when no loaded
// module holds the address.
const void* ModuleOfAddress(std::uintptr_t address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(address), &module)) {
        return nullptr;
    }
    return module;
}

const SymbolStore* ModuleSymbolStore(const void* module) {
    // Entries are never removed, so a pointer handed out stays valid; nullptr marks "none". The
    // table and its lock are never destroyed either: reports may be made while the program ends.
    static auto* lock = new std::mutex;
    static auto* stores = new std::map<const void*, std::unique_ptr<SymbolStore>>;
    // A null module returns before the table is touched.
    if (!module) return nullptr;
    try {
        std::lock_guard guard(*lock);
        // A new module gets an empty entry before loading, so a module without a store is
        // remembered as none and not loaded again; loading runs under the lock, so concurrent
        // callers wait for it.
        auto [place, inserted] = stores->try_emplace(module);
        if (inserted) {
            if (auto store = LoadStore(static_cast<HMODULE>(const_cast<void*>(module)))) {
                place->second = std::make_unique<SymbolStore>(std::move(*store));
            }
        }
        return place->second.get();
    } catch (...) {
        // An entry inserted before the failure stays empty, so later calls for that module also
        // get nullptr.
        return nullptr;  // out of memory while unpacking: no symbols rather than a failure
    }
}

bool ModuleHasSymbols(const void* module) {
    return ModuleSymbolStore(module) != nullptr;
}

std::optional<PublicSymbolInfo> PublicSymbolAt(std::uintptr_t address) {
    const Placement placement = Place(address);
    if (!placement.store) return std::nullopt;
    const auto symbol = placement.store->PublicSymbolAt(placement.offset);
    if (!symbol) return std::nullopt;
    // The store gives offsets from the module base, so the base is added back; names come as
    // UTF-8.
    return PublicSymbolInfo{reinterpret_cast<std::uintptr_t>(placement.module) + symbol->start, FromUtf8(symbol->name),
                            FromUtf8(symbol->unit)};
}

std::u16string UnitAt(std::uintptr_t address) {
    const Placement placement = Place(address);
    return placement.store ? FromUtf8(placement.store->UnitAt(placement.offset)) : std::u16string();
}

std::int32_t SourceLineAt(std::uintptr_t address) {
    const Placement placement = Place(address);
    // Zero means no store or no line for the address.
    return placement.store ? placement.store->LineAtAddress(placement.offset).line : 0;
}

std::uintptr_t LineRangeEnd(std::uintptr_t address) {
    const Placement placement = Place(address);
    if (!placement.store) return 0;
    const LineAt line = placement.store->LineAtAddress(placement.offset);
    // Zero when there is no store or no line; otherwise the line's end as an absolute address.
    return line.line > 0 ? reinterpret_cast<std::uintptr_t>(placement.module) + line.end : 0;
}

std::optional<std::uintptr_t> FindPublicSymbol(const void* module, std::u16string_view unit, std::u16string_view name) {
    const SymbolStore* store = ModuleSymbolStore(module);
    if (!store) return std::nullopt;
    // Unit and name go to the store as UTF-8, and the offset it finds becomes an absolute address.
    const auto start = store->FindPublicSymbol(ToUtf8(unit), ToUtf8(name));
    if (!start) return std::nullopt;
    return reinterpret_cast<std::uintptr_t>(module) + *start;
}

std::u16string ModuleDebugInfo(const void* module) {
    const SymbolStore* store = ModuleSymbolStore(module);
    // Empty text when the module has no store.
    return store ? FromUtf8(store->DebugInfo()) : std::u16string();
}

}  // namespace brevant::symbols
