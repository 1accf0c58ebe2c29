/*
 * Parses PE32 and PE32+ headers from an ImageBytes source and answers queries on exports, imports
 * and x86-64 unwind data. Open runs ReadHeaders once, which copies the fixed header fields and the
 * section table into the PeImage. Every later query reads the bytes afresh through ReadAt, which
 * turns a relative address into a byte position with PositionOf according to the layout. Each
 * reader gives up with empty or nothing at the first read that fails. Address arithmetic goes
 * through Advance so that an offset cannot wrap past 32 bits, and export lookups reread the export
 * directory on every call.
 */
#include "base/pe_image.h"

#include <algorithm>
#include <cstring>

#include "base/little_endian.h"

namespace brevant {

namespace {

constexpr std::uint32_t kSectionHeaderSize = 40;
constexpr std::uint32_t kExportDirectorySize = 40;
constexpr std::uint32_t kImportDescriptorSize = 20;
constexpr std::uint32_t kRuntimeFunctionSize = 12;
// Caps the binary search at 1,048,576 entries, however large the exception directory's size field
// is.
constexpr std::uint32_t kMaxRuntimeFunctions = 1 << 20;
// A data directory index of 16 or more is refused even when directoryCount claims more.
constexpr std::uint32_t kMaxDirectories = 16;
// Bit of the unwind flags, after the version bits are shifted out, that marks a chained entry
// after the codes.
constexpr std::uint8_t kUnwindChained = 4;

// A relative address plus an offset, when it still is one.
std::optional<std::uint32_t> Advance(std::uint32_t rva, std::uint64_t offset) {
    // rva is widened to 64 bits before the addition, so 0xFFFFFFF0 + 0x20 gives 0x100000010 and is
    // refused instead of wrapping to 0x10.
    const std::uint64_t sum = rva + offset;
    if (sum > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(sum);
}

}  // namespace

bool SpanImageBytes::Read(std::uint64_t position, void* buffer, std::size_t size) const {
    // Comparing size against the room left after position, instead of adding the two, cannot
    // overflow. A position equal to the buffer size passes only for a zero-length read.
    if (position > bytes_.size() || size > bytes_.size() - position) return false;
    // Skipping the copy for size 0 lets an empty read succeed without touching buffer.
    if (size != 0) std::memcpy(buffer, bytes_.data() + position, size);
    return true;
}

std::optional<PeImage> PeImage::Open(const ImageBytes& bytes, PeLayout layout) {
    // Headers are parsed on a local image, which is returned only when every header read
    // succeeded.
    PeImage image(bytes, layout);
    if (!image.ReadHeaders()) return std::nullopt;
    return image;
}

bool PeImage::ReadHeaders() {
    // The headers lie at the same positions in both layouts.
    std::uint8_t dos[64];
    // 64 bytes reach the field at 0x3C that holds the offset of the NT headers.
    if (!bytes_->Read(0, dos, sizeof dos) || ReadU16(dos) != 0x5A4D) return false;  // "MZ"
    PeHeaders& h = headers_;
    h.ntOffset = ReadU32(dos + 0x3C);

    std::uint8_t nt[24];
    // 24 bytes: the 4-byte signature followed by the 20-byte COFF file header.
    if (!bytes_->Read(h.ntOffset, nt, sizeof nt) || ReadU32(nt) != 0x00004550) return false;  // "PE\0\0"
    const std::uint8_t* coff = nt + 4;
    h.machine = ReadU16(coff);
    h.sectionCount = ReadU16(coff + 2);
    h.timeDateStamp = ReadU32(coff + 4);
    h.symbolTable = ReadU32(coff + 8);
    h.symbolCount = ReadU32(coff + 12);
    h.optionalHeaderSize = ReadU16(coff + 16);
    h.characteristics = ReadU16(coff + 18);

    std::uint8_t magic[2];
    if (!bytes_->Read(h.OptionalHeaderOffset(), magic, sizeof magic)) return false;
    const std::uint16_t kind = ReadU16(magic);
    // Only the two optional-header kinds are accepted. 0x20B marks PE32+, whose fields from offset
    // 24 on are placed differently.
    if (kind != 0x10B && kind != 0x20B) return false;
    h.is64Bit = kind == 0x20B;

    // The fixed part before the directories must be there, whatever the size field says.
    std::uint8_t optional[112];
    // PE32+ has a 112-byte fixed part against 96 for PE32. In both, the last four bytes hold the
    // directory count, read at fixedSize - 4.
    const std::size_t fixedSize = h.is64Bit ? 112 : 96;
    if (!bytes_->Read(h.OptionalHeaderOffset(), optional, fixedSize)) return false;
    h.sizeOfCode = ReadU32(optional + 4);
    h.sizeOfInitializedData = ReadU32(optional + 8);
    h.sizeOfUninitializedData = ReadU32(optional + 12);
    h.entryPoint = ReadU32(optional + 16);
    h.baseOfCode = ReadU32(optional + 20);
    if (h.is64Bit) {
        h.imageBase = ReadU64(optional + 24);
    } else {
        h.baseOfData = ReadU32(optional + 24);
        h.imageBase = ReadU32(optional + 28);
    }
    // From offset 56 on, both kinds keep these fields at the same positions.
    h.sizeOfImage = ReadU32(optional + 56);
    h.sizeOfHeaders = ReadU32(optional + 60);
    h.subsystem = ReadU16(optional + 68);
    h.directoryCount = ReadU32(optional + fixedSize - 4);

    // The section table starts after optionalHeaderSize bytes as the COFF header states, not after
    // fixedSize. A header with more or fewer directories therefore still finds its sections.
    sections_.reserve(h.sectionCount);
    for (std::uint32_t index = 0; index < h.sectionCount; ++index) {
        std::uint8_t raw[kSectionHeaderSize];
        // Any section header that cannot be read fails the whole open. index is widened so the
        // offset stays exact for all 65535 possible sections.
        if (!bytes_->Read(h.SectionTableOffset() + std::uint64_t{index} * kSectionHeaderSize, raw, sizeof raw))
            return false;
        PeSectionHeader section;
        // Names fill eight zero-padded bytes, so an eight-character name has no terminator and
        // stops at the field's end.
        for (int at = 0; at < 8 && raw[at] != 0; ++at) section.name.push_back(static_cast<char>(raw[at]));
        section.virtualSize = ReadU32(raw + 8);
        section.address = ReadU32(raw + 12);
        section.fileSize = ReadU32(raw + 16);
        section.fileOffset = ReadU32(raw + 20);
        section.characteristics = ReadU32(raw + 36);
        sections_.push_back(std::move(section));
    }
    return true;
}

const PeSectionHeader* PeImage::SectionAt(std::uint32_t rva) const {
    for (const PeSectionHeader& section : sections_)
        if (rva >= section.address && rva - section.address < section.virtualSize) return &section;
    return nullptr;
}

PeDirectory PeImage::Directory(unsigned index) const {
    // An index past either the declared count or 16 yields an empty directory, which callers treat
    // as absent by its zero address.
    if (index >= headers_.directoryCount || index >= kMaxDirectories) return {};
    // Directory entries follow the fixed part at eight bytes each: the address, then the size.
    const std::uint64_t at = headers_.OptionalHeaderOffset() + (headers_.is64Bit ? 112 : 96) + 8 * index;
    std::uint8_t raw[8];
    if (!bytes_->Read(at, raw, sizeof raw)) return {};
    return {ReadU32(raw), ReadU32(raw + 4)};
}

std::optional<std::uint64_t> PeImage::PositionOf(std::uint32_t rva, std::size_t size) const {
    const std::uint64_t end = std::uint64_t{rva} + size;
    if (layout_ == PeLayout::mapped) {
        // In a mapped image the position is the relative address itself. A sizeOfImage of 0 turns
        // off the bound.
        if (headers_.sizeOfImage != 0 && end > headers_.sizeOfImage) return std::nullopt;
        return rva;
    }
    // In a file the range must lie wholly within one section's stored data. Example: a section at
    // 0x1000 with fileOffset 0x400 and fileSize 0x200 maps rva 0x1010 to 0x410, while a range
    // reaching past 0x1200 falls through to the header test. Bytes beyond fileSize but within
    // virtualSize are not readable here.
    for (const PeSectionHeader& section : sections_) {
        if (rva >= section.address && end <= std::uint64_t{section.address} + section.fileSize)
            return std::uint64_t{section.fileOffset} + (rva - section.address);
    }
    // The headers lie at the same offsets in file and image, so these addresses map to themselves.
    if (end <= headers_.sizeOfHeaders) return rva;
    return std::nullopt;
}

bool PeImage::ReadAt(std::uint32_t rva, void* buffer, std::size_t size) const {
    const auto position = PositionOf(rva, size);
    // Both a range that does not map and a failed read give false.
    return position && bytes_->Read(*position, buffer, size);
}

std::optional<std::uint16_t> PeImage::U16At(std::uint32_t rva) const {
    std::uint8_t raw[2];
    if (!ReadAt(rva, raw, sizeof raw)) return std::nullopt;
    return ReadU16(raw);
}

std::optional<std::uint32_t> PeImage::U32At(std::uint32_t rva) const {
    std::uint8_t raw[4];
    if (!ReadAt(rva, raw, sizeof raw)) return std::nullopt;
    return ReadU32(raw);
}

std::optional<std::uint64_t> PeImage::U64At(std::uint32_t rva) const {
    std::uint8_t raw[8];
    if (!ReadAt(rva, raw, sizeof raw)) return std::nullopt;
    return ReadU64(raw);
}

std::optional<std::string> PeImage::TextAt(std::uint32_t rva, std::size_t maxLength) const {
    std::string text;
    std::uint32_t at = rva;
    for (;;) {
        // Chunks save reads; near the end of what is readable, byte by byte.
        char chunk[32];
        // A 32-byte read fails as a whole when any of its bytes is unreadable. In that case the
        // loop falls back to single bytes and keeps those read before the first failure.
        std::size_t got = sizeof chunk;
        if (!ReadAt(at, chunk, got)) {
            got = 0;
            while (got < sizeof chunk && Advance(at, got) &&
                   ReadAt(at + static_cast<std::uint32_t>(got), chunk + got, 1))
                ++got;
            // Not even the first byte is readable, so no terminator can be found.
            if (got == 0) return std::nullopt;
        }
        for (std::size_t index = 0; index < got; ++index) {
            if (chunk[index] == 0) return text;
            // The limit is checked before appending, so exactly maxLength characters followed by a
            // zero still succeed. With maxLength 512, 512 characters are accepted and 513 are
            // refused.
            if (text.size() == maxLength) return std::nullopt;
            text.push_back(chunk[index]);
        }
        const auto next = Advance(at, got);
        // Advance refuses to wrap past the top of the 32-bit address space, which ends an
        // unterminated text there.
        if (!next) return std::nullopt;
        at = *next;
    }
}

namespace {

// Fields of the 40-byte export directory. functions, names and ordinals are the relative addresses
// of its three arrays.
struct ExportTable {
    PeDirectory directory;
    std::uint32_t base = 0;
    std::uint32_t functionCount = 0;
    std::uint32_t nameCount = 0;
    std::uint32_t functions = 0;
    std::uint32_t names = 0;
    std::uint32_t ordinals = 0;
};

std::optional<ExportTable> ReadExportTable(const PeImage& image) {
    ExportTable table;
    table.directory = image.Directory(pe::kExportDirectory);
    if (table.directory.address == 0) return std::nullopt;
    std::uint8_t raw[kExportDirectorySize];
    if (!image.ReadAt(table.directory.address, raw, sizeof raw)) return std::nullopt;
    // Offsets 16 to 36 hold the ordinal base, the two counts and the three array addresses.
    table.base = ReadU32(raw + 16);
    table.functionCount = ReadU32(raw + 20);
    table.nameCount = ReadU32(raw + 24);
    table.functions = ReadU32(raw + 28);
    table.names = ReadU32(raw + 32);
    table.ordinals = ReadU32(raw + 36);
    // The counts are capped at 65536 so the arrays that Exports allocates stay bounded.
    if (table.functionCount > pe::kMaxExports || table.nameCount > pe::kMaxExports) return std::nullopt;
    return table;
}

PeExport MakeExport(const PeImage& image, const ExportTable& table, std::uint32_t index, std::uint32_t address) {
    PeExport entry;
    // index is the position in the address array, so with base 1 the first entry is ordinal 1.
    entry.ordinal = table.base + index;
    entry.address = address;
    // Forwarded exports point into the export directory at a name, not at code.
    entry.forwarded = table.directory.Contains(address);
    // An unreadable forwarder text leaves forwarder empty while forwarded stays true.
    if (entry.forwarded) entry.forwarder = image.TextAt(address).value_or(std::string());
    return entry;
}

}  // namespace

std::vector<PeExport> PeImage::Exports() const {
    const auto table = ReadExportTable(*this);
    if (!table) return {};
    // Each array is read in one piece, and any failed read empties the whole result.
    std::vector<std::uint8_t> functions(std::size_t{table->functionCount} * 4);
    std::vector<std::uint8_t> names(std::size_t{table->nameCount} * 4);
    std::vector<std::uint8_t> ordinals(std::size_t{table->nameCount} * 2);
    if ((!functions.empty() && !ReadAt(table->functions, functions.data(), functions.size())) ||
        (!names.empty() && (!ReadAt(table->names, names.data(), names.size()) ||
                            !ReadAt(table->ordinals, ordinals.data(), ordinals.size()))))
        return {};
    std::vector<std::string> functionNames(table->functionCount);
    // The ordinal array maps each name to an index in the address array. A name whose index is out
    // of range is dropped, and when several names share an index the first one is kept.
    for (std::uint32_t index = 0; index < table->nameCount; ++index) {
        const std::uint16_t ordinal = ReadU16(ordinals.data() + 2 * index);
        if (ordinal < functionNames.size() && functionNames[ordinal].empty())
            functionNames[ordinal] = TextAt(ReadU32(names.data() + 4 * index)).value_or(std::string());
    }
    std::vector<PeExport> exports;
    for (std::uint32_t index = 0; index < table->functionCount; ++index) {
        const std::uint32_t address = ReadU32(functions.data() + 4 * index);
        // Zero addresses are gaps in the ordinal range and produce no entry, so an entry's
        // position in the result can differ from its index.
        if (address == 0) continue;
        PeExport entry = MakeExport(*this, *table, index, address);
        entry.name = std::move(functionNames[index]);
        exports.push_back(std::move(entry));
    }
    return exports;
}

// Scans the name array linearly and reads each name only as far as the searched name plus one
// byte.
std::optional<PeExport> PeImage::FindExport(std::string_view name) const {
    const auto table = ReadExportTable(*this);
    if (!table || name.empty()) return std::nullopt;
    std::string text(name.size() + 1, '\0');
    for (std::uint32_t index = 0; index < table->nameCount; ++index) {
        const auto nameAddress = Advance(table->names, std::uint64_t{index} * 4);
        const auto nameRva = nameAddress ? U32At(*nameAddress) : std::nullopt;
        if (!nameRva) continue;
        // The terminating zero is compared too, so a longer name does not match its start.
        if (!ReadAt(*nameRva, text.data(), text.size()) || std::string_view(text.data(), name.size()) != name ||
            text.back() != '\0')
            continue;
        const auto ordinalAddress = Advance(table->ordinals, std::uint64_t{index} * 2);
        const auto ordinal = ordinalAddress ? U16At(*ordinalAddress) : std::nullopt;
        // An ordinal past the address array skips this name, and the scan goes on with the next.
        if (!ordinal || *ordinal >= table->functionCount) continue;
        const auto functionAddress = Advance(table->functions, std::uint64_t{*ordinal} * 4);
        const auto address = functionAddress ? U32At(*functionAddress) : std::nullopt;
        if (!address || *address == 0) continue;
        PeExport entry = MakeExport(*this, *table, *ordinal, *address);
        // The searched name is stored, and it equals the image's name because all its bytes and
        // the terminator matched.
        entry.name = std::string(name);
        return entry;
    }
    return std::nullopt;
}

std::optional<PeExport> PeImage::FindExport(std::uint32_t ordinal) const {
    const auto table = ReadExportTable(*this);
    // ordinal includes the base. With base 1 and 10 functions, ordinals 1 to 10 are accepted and
    // ordinal 1 maps to index 0.
    if (!table || ordinal < table->base || ordinal - table->base >= table->functionCount) return std::nullopt;
    const std::uint32_t index = ordinal - table->base;
    const auto functionAddress = Advance(table->functions, std::uint64_t{index} * 4);
    const auto address = functionAddress ? U32At(*functionAddress) : std::nullopt;
    if (!address || *address == 0) return std::nullopt;
    PeExport entry = MakeExport(*this, *table, index, *address);
    // The name comes from the first name entry whose ordinal equals index. An unreadable ordinal
    // entry compares unequal and is skipped. The loop stops at the first match even when its name
    // cannot be read, which leaves the name empty.
    for (std::uint32_t at = 0; at < table->nameCount; ++at) {
        const auto ordinalAddress = Advance(table->ordinals, std::uint64_t{at} * 2);
        const auto nameAddress = Advance(table->names, std::uint64_t{at} * 4);
        if (!ordinalAddress || !nameAddress || U16At(*ordinalAddress) != index) continue;
        if (const auto nameRva = U32At(*nameAddress)) entry.name = TextAt(*nameRva).value_or(std::string());
        break;
    }
    return entry;
}

std::vector<PeImportModule> PeImage::Imports() const {
    std::vector<PeImportModule> modules;
    const PeDirectory directory = Directory(pe::kImportDirectory);
    if (directory.address == 0) return modules;
    // Slots are 8 bytes in PE32+ and 4 in PE32, and the top bit of a slot marks an import by
    // ordinal.
    const std::size_t slotSize = headers_.is64Bit ? 8 : 4;
    const std::uint64_t ordinalFlag = headers_.is64Bit ? std::uint64_t{1} << 63 : std::uint64_t{1} << 31;
    // Descriptors are read one at a time until the one with a zero name, an unreadable one, or
    // 4096 modules.
    for (std::uint32_t index = 0; index < pe::kMaxImportModules; ++index) {
        const auto at = Advance(directory.address, std::uint64_t{index} * kImportDescriptorSize);
        std::uint8_t raw[kImportDescriptorSize];
        if (!at || !ReadAt(*at, raw, sizeof raw)) break;
        const std::uint32_t nameRva = ReadU32(raw + 12);
        if (nameRva == 0) break;
        PeImportModule module;
        module.lookupTable = ReadU32(raw);
        module.addressTable = ReadU32(raw + 16);
        // A module whose name cannot be read is still listed, with an empty name.
        module.name = TextAt(nameRva).value_or(std::string());
        auto readSlot = [&](std::uint32_t table, std::uint32_t slot) -> std::optional<std::uint64_t> {
            const auto address = Advance(table, std::uint64_t{slot} * slotSize);
            if (!address) return std::nullopt;
            if (slotSize == 8) return U64At(*address);
            return U32At(*address);
        };
        for (std::uint32_t slot = 0; module.addressTable != 0 && slot < pe::kMaxImportSlots; ++slot) {
            const auto value = readSlot(module.addressTable, slot);
            // Without a lookup table, the address table's own values are decoded as lookup
            // entries.
            const auto lookup = module.lookupTable != 0 ? readSlot(module.lookupTable, slot) : value;
            // The slots end at the first zero in either table, at an unreadable slot, or after
            // 65536 slots.
            if (!value || !lookup || *value == 0 || *lookup == 0) break;
            PeImportSlot entry;
            entry.address = module.addressTable + static_cast<std::uint32_t>(slot * slotSize);
            entry.value = *value;
            entry.byOrdinal = (*lookup & ordinalFlag) != 0;
            if (entry.byOrdinal) {
                // The ordinal sits in the low 16 bits of the slot.
                entry.ordinal = static_cast<std::uint16_t>(*lookup);
            } else if (*lookup <= 0x7FFFFFFF) {
                const auto hintAddress = static_cast<std::uint32_t>(*lookup);
                // An unreadable hint reads as 0, and the name is still tried.
                entry.hint = U16At(hintAddress).value_or(0);
                if (const auto nameAddress = Advance(hintAddress, 2))
                    entry.name = TextAt(*nameAddress).value_or(std::string());
            }
            module.slots.push_back(std::move(entry));
        }
        modules.push_back(std::move(module));
    }
    return modules;
}

std::optional<PeRuntimeFunction> PeImage::FindRuntimeFunction(std::uint32_t rva) const {
    // Only PE32+ images are searched, since the entries are decoded in the x86-64 layout.
    if (!headers_.is64Bit) return std::nullopt;
    const PeDirectory directory = Directory(pe::kExceptionDirectory);
    if (directory.address == 0) return std::nullopt;
    std::uint32_t low = 0;
    // The directory size in 12-byte entries sets the upper bound. A size of 0x60 gives 8 entries,
    // searched over [0, 8).
    std::uint32_t high = std::min(directory.size / kRuntimeFunctionSize, kMaxRuntimeFunctions);
    // The entries are sorted by address; a damaged order only makes the search miss.
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        const auto at = Advance(directory.address, std::uint64_t{middle} * kRuntimeFunctionSize);
        std::uint8_t raw[kRuntimeFunctionSize];
        // An unreadable entry ends the search with nothing rather than being skipped.
        if (!at || !ReadAt(*at, raw, sizeof raw)) return std::nullopt;
        const PeRuntimeFunction function{ReadU32(raw), ReadU32(raw + 4), ReadU32(raw + 8)};
        // end is exclusive, so an rva equal to an entry's end moves the search to later entries.
        if (rva < function.begin) {
            high = middle;
        } else if (rva >= function.end) {
            low = middle + 1;
        } else {
            return function;
        }
    }
    return std::nullopt;
}

std::optional<PeUnwindInfo> PeImage::UnwindInfo(const PeRuntimeFunction& function) const {
    std::uint8_t raw[4];
    if (!ReadAt(function.unwindInfo, raw, sizeof raw)) return std::nullopt;
    PeUnwindInfo info;
    // The first byte packs the version into its low 3 bits and the flags into its high 5. The
    // fourth byte packs the frame register into its low 4 bits and the scaled offset into its high
    // 4. The third byte counts the 2-byte unwind codes.
    info.version = raw[0] & 7;
    info.flags = raw[0] >> 3;
    info.prologSize = raw[1];
    info.frameRegister = raw[3] & 15;
    info.frameOffset = raw[3] >> 4;
    const std::uint32_t codeCount = raw[2];
    std::vector<std::uint8_t> codes(2 * std::size_t{codeCount});
    const auto codesAt = Advance(function.unwindInfo, 4);
    // With no codes the read is skipped, but codesAt must still be valid because a chained entry
    // is located from it.
    if (!codesAt || (codeCount != 0 && !ReadAt(*codesAt, codes.data(), codes.size()))) return std::nullopt;
    for (std::uint32_t index = 0; index < codeCount; ++index) info.codes.push_back(ReadU16(codes.data() + 2 * index));
    if (info.flags & kUnwindChained) {
        // The chained entry follows the codes, whose count is rounded up to an even one.
        const auto chainedAt = Advance(*codesAt, 2 * std::uint64_t{(codeCount + 1) & ~1u});
        std::uint8_t entry[kRuntimeFunctionSize];
        if (!chainedAt || !ReadAt(*chainedAt, entry, sizeof entry)) return std::nullopt;
        info.chained = PeRuntimeFunction{ReadU32(entry), ReadU32(entry + 4), ReadU32(entry + 8)};
    }
    return info;
}

}  // namespace brevant
