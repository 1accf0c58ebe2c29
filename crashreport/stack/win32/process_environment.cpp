/*
 * Gives the stack walker its view of the running process: memory reads and regions, module facts
 * read from PE headers, exported entry names, symbol stores, and the routines that do not return.
 * Reads that fall inside readable image memory are copied directly. The regions looked up are
 * cached under a lock, in one list for image regions and one for all others. Other reads go
 * through ReadOwnMemory unless the environment reads images only. Entry tables are built once per
 * module base and kept under a second lock. ForgetRegions empties the region caches, so later
 * checks ask VirtualQuery again.
 */
#include "crashreport/stack/win32/process_environment.h"

#include <windows.h>

#include <cxxabi.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <iterator>

#include "base/path_names.h"
#include "base/pe_image.h"
#include "base/utf16_text.h"
#include "base/win32/own_memory.h"
#include "base/win32/system_functions.h"
#include "base/win32/wide_text.h"
#include "symbols/win32/module_symbols.h"

namespace brevant::crashreport {

namespace {

// A module's image as this environment reads memory, so that reading its headers and
// tables never faults.
class EnvironmentImageBytes final : public ImageBytes {
public:
    EnvironmentImageBytes(const ProcessEnvironment& env, std::uint64_t base) : env_(env), base_(base) {}
    // Positions are offsets from the module base. An offset whose sum with the base would pass
    // UINT64_MAX is refused.
    bool Read(std::uint64_t position, void* buffer, std::size_t size) const override {
        return position <= UINT64_MAX - base_ && env_.Read(base_ + position, buffer, size);
    }

private:
    const ProcessEnvironment& env_;
    std::uint64_t base_;
};

bool IsCode(const PeSectionHeader& section) {
    return (section.characteristics & (pe::kSectionCode | pe::kSectionExecute)) != 0;
}

// The range is the first section, extended to the end of the second when both are code. Example:
// base 0x400000 with sections at 0x1000 (size 0x500) and 0x2000 (size 0x300) gives 0x401000 to
// 0x402300. When the first section is not code, the headers' base and size of code are used.
AfterRange CodeRange(std::uint64_t base, const PeImage& image) {
    const std::vector<PeSectionHeader>& sections = image.Sections();
    if (!sections.empty() && IsCode(sections[0])) {
        AfterRange range{base + sections[0].address, base + sections[0].address + sections[0].virtualSize};
        if (sections.size() > 1 && IsCode(sections[1]))
            range.end = base + sections[1].address + sections[1].virtualSize;
        return range;
    }
    const PeHeaders& headers = image.Headers();
    return {base + headers.baseOfCode, base + headers.baseOfCode + headers.sizeOfCode};
}

AfterRange DataRange(std::uint64_t base, const PeImage& image) {
    const PeHeaders& headers = image.Headers();
    std::uint64_t start = headers.baseOfData;
    if (headers.is64Bit) {
        // 64-bit headers have no base of data: the first initialized-data section stands for it.
        for (const PeSectionHeader& section : image.Sections()) {
            if (section.characteristics & pe::kSectionInitializedData) {
                start = section.address;
                break;
            }
        }
    }
    // The header's sizes are 32-bit and add up as such.
    const auto size = static_cast<std::uint32_t>(headers.sizeOfInitializedData + headers.sizeOfUninitializedData);
    // A start of 0 means no data was found, and the range is left empty.
    if (start == 0) return {};
    return {base + start, base + start + size};
}

std::uint64_t ProcedureOf(const wchar_t* module, const char* name) {
    // A null entry becomes 0, which NoReturnRoutines drops.
    return reinterpret_cast<std::uintptr_t>(SystemEntry(module, name, SystemLibraryUse::IfLoaded));
}

}  // namespace

std::u16string ModuleFileName(std::uint64_t moduleBase) {
    return FileNameOf(ModulePath(reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(moduleBase))));
}

void ProcessEnvironment::ForgetRegions() const {
    std::lock_guard guard(regionLock_);
    imageRegions_.clear();
    otherRegions_.clear();
}

bool ProcessEnvironment::InReadableImage(std::uint64_t address, std::size_t size) const {
    std::lock_guard guard(regionLock_);
    // A cached image region answers yes only when the whole range fits in it. A cached other
    // region that holds the start answers no. Otherwise VirtualQuery on the start decides, and the
    // region it reports is cached in one list or the other.
    for (const ImageRegion& region : imageRegions_)
        if (address >= region.base && address + size <= region.end) return true;
    for (const ImageRegion& region : otherRegions_)
        if (address >= region.base && address < region.end) return false;
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof(info)) != sizeof(info)) return false;
    const ImageRegion region{reinterpret_cast<std::uint64_t>(info.BaseAddress),
                             reinterpret_cast<std::uint64_t>(info.BaseAddress) + info.RegionSize};
    if (info.Type != MEM_IMAGE || !IsReadableState(info.State, info.Protect)) {
        otherRegions_.push_back(region);
        return false;
    }
    imageRegions_.push_back(region);
    return address >= region.base && address + size <= region.end;
}

bool ProcessEnvironment::Read(std::uint64_t address, void* buffer, std::size_t size) const {
    // Size 0 succeeds without touching memory. A null address, or a range that wraps past the top
    // of the address space, fails.
    if (size == 0) return true;
    if (address == 0 || address + size < address) return false;
    if (InReadableImage(address, size)) {
        std::memcpy(buffer, reinterpret_cast<const void*>(address), size);
        return true;
    }
    // An environment that reads images only refuses memory outside images.
    if (imagesOnly_) return false;
    return ReadOwnMemory(static_cast<std::uintptr_t>(address), buffer, size);
}

x86::Mode ProcessEnvironment::CodeMode() const {
#ifdef _WIN64
    return x86::Mode::Bits64;
#else
    return x86::Mode::Bits32;
#endif
}

std::optional<MemoryRegion> ProcessEnvironment::RegionAt(std::uint64_t address) const {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof(info)) != sizeof(info)) return std::nullopt;
    MemoryRegion region;
    region.base = reinterpret_cast<std::uint64_t>(info.BaseAddress);
    region.size = info.RegionSize;
    region.allocationBase = reinterpret_cast<std::uint64_t>(info.AllocationBase);
    // Committed means MEM_COMMIT with neither no-access nor guard protection.
    region.committed = info.State == MEM_COMMIT && !(info.Protect & (PAGE_NOACCESS | PAGE_GUARD));
    return region;
}

ModuleFacts ProcessEnvironment::ModuleAt(std::uint64_t allocationBase) const {
    ModuleFacts facts;
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(reinterpret_cast<const void*>(allocationBase), &info, sizeof(info)) != sizeof(info) ||
        info.Type != MEM_IMAGE)
        return facts;
    const EnvironmentImageBytes bytes(*this, allocationBase);
    const auto image = PeImage::Open(bytes, PeLayout::mapped);
    if (!image) return facts;
    facts.isImage = true;
    // GetModuleHandleW(nullptr) gives the base of the process's executable.
    facts.isExecutable = allocationBase == reinterpret_cast<std::uint64_t>(GetModuleHandleW(nullptr));
    facts.fileName = ModuleFileName(allocationBase);
    facts.code = CodeRange(allocationBase, *image);
    facts.data = DataRange(allocationBase, *image);
    return facts;
}

const symbols::SymbolStore* ProcessEnvironment::SymbolsOf(std::uint64_t moduleBase) const {
    return symbols::ModuleSymbolStore(reinterpret_cast<const void*>(moduleBase));
}

const std::map<std::uint64_t, std::u16string>& ProcessEnvironment::EntriesOf(std::uint64_t base) const {
    std::lock_guard guard(entryLock_);
    // The first call for a base builds the map; later calls return it as built. A map left empty
    // because the image could not be opened is returned as it is and not built again.
    auto [place, inserted] = entries_.try_emplace(base);
    if (!inserted) return place->second;
    std::map<std::uint64_t, std::u16string>& entries = place->second;
    const EnvironmentImageBytes bytes(*this, base);
    const auto image = PeImage::Open(bytes, PeLayout::mapped);
    if (!image) return entries;
    if (image->Headers().entryPoint != 0) entries[base + image->Headers().entryPoint] = u"EntryPoint";
    for (const PeExport& exported : image->Exports()) {
        // A forwarder's address is that of its text, not of code.
        if (exported.forwarded) continue;
        // An export with no name is keyed by "#" and its decimal ordinal, so ordinal 5 gives "#5".
        entries[base + exported.address] = exported.name.empty()
                                               ? u"#" + DecimalText(static_cast<std::int64_t>(exported.ordinal))
                                               : FromLatin1(exported.name);
    }
    return entries;
}

std::optional<NamedEntry> ProcessEnvironment::EntryAtOrBelow(std::uint64_t moduleBase, std::uint64_t address) const {
    const auto& entries = EntriesOf(moduleBase);
    // upper_bound followed by one step back finds the greatest entry at or below the address.
    // Example: with entries at 0x1000 and 0x1800, address 0x17FF finds 0x1000, and any address
    // below 0x1000 gives nullopt.
    auto entry = entries.upper_bound(address);
    if (entry == entries.begin()) return std::nullopt;
    --entry;
    return NamedEntry{entry->first, entry->second};
}

std::vector<std::uint64_t> ProcessEnvironment::NoReturnRoutines() const {
    std::vector<std::uint64_t> routines = {
        reinterpret_cast<std::uint64_t>(&__cxxabiv1::__cxa_throw),
        reinterpret_cast<std::uint64_t>(&__cxxabiv1::__cxa_rethrow),
        reinterpret_cast<std::uint64_t>(static_cast<void (*)()>(&std::terminate)),
        ProcedureOf(L"kernel32.dll", "ExitProcess"),
        ProcedureOf(L"kernel32.dll", "ExitThread"),
        ProcedureOf(L"kernel32.dll", "FatalExit"),
        ProcedureOf(L"ntdll.dll", "RtlExitUserProcess"),
        ProcedureOf(L"ntdll.dll", "RtlExitUserThread"),
    };
    // Looks up three names in each of two runtime libraries, six lookups in all.
    for (const wchar_t* runtime : {L"msvcrt.dll", L"ucrtbase.dll"})
        for (const char* name : {"abort", "exit", "_exit"}) routines.push_back(ProcedureOf(runtime, name));
    // Removes the zero addresses of routines whose library or export was not found.
    std::erase(routines, 0);
    return routines;
}

}  // namespace brevant::crashreport
