/*
 * Reads a PE file held in memory as a byte span: headers and the section table through
 * brevant::PeImage in file layout, then resources by walking the resource directory tree directly.
 * The object keeps the span in file_, so the bytes must outlive the image and every span
 * FindResource returns. Relative virtual addresses become file offsets through the section table
 * (FileOffsetOf), and each read of the resource tree goes through Bytes, so a damaged file gives
 * nothing instead of a read past its end.
 */
#include "symbols/pe_image.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "base/little_endian.h"
#include "base/pe_image.h"

namespace brevant::symbols {

namespace {

// Each COFF symbol record is 18 bytes, so the string table begins right after symbolCount of them.
constexpr std::uint32_t kCoffSymbolSize = 18;
// In resource directory entries the top bit marks a name offset in the name field and a
// subdirectory in the target field.
constexpr std::uint32_t kHighBit = 0x80000000;

// Bounds-checked reads; a read past the end gives nothing rather than a fault.
struct Bytes {
    std::span<const std::uint8_t> data;

    // Offsets here come from 32-bit fields, so the 64-bit sum does not wrap.
    bool Has(std::uint64_t offset, std::uint64_t size) const { return offset + size <= data.size(); }
    std::optional<std::uint32_t> U32(std::uint64_t offset) const {
        if (!Has(offset, 4)) return std::nullopt;
        return ReadU32(data.data() + offset);
    }
    std::optional<std::uint16_t> U16(std::uint64_t offset) const {
        if (!Has(offset, 2)) return std::nullopt;
        return ReadU16(data.data() + offset);
    }
};

}  // namespace

// The image is built up, then returned by value; nothing when the headers cannot be read.
std::optional<PeImage> PeImage::Parse(std::span<const std::uint8_t> file) {
    PeImage image;
    image.file_ = file;
    if (!image.ParseHeaders()) return std::nullopt;
    return image;
}

// Fails only when brevant::PeImage cannot open the bytes; a resource size of zero later makes
// FindResource give nothing.
bool PeImage::ParseHeaders() {
    const SpanImageBytes bytes(file_);
    const auto image = brevant::PeImage::Open(bytes, PeLayout::file);
    if (!image) return false;
    const PeHeaders& headers = image->Headers();
    is64Bit_ = headers.is64Bit;
    entryPoint_ = headers.entryPoint;
    imageBase_ = headers.imageBase;
    const PeDirectory resources = image->Directory(pe::kResourceDirectory);
    resourceAddress_ = resources.address;
    resourceSize_ = resources.size;

    const Bytes raw{file_};
    // Example: symbolTable 0x1000 and symbolCount 10 put the string table at 0x1000 + 180 =
    // 0x10B4.
    const std::uint64_t stringTable =
        std::uint64_t{headers.symbolTable} + std::uint64_t{headers.symbolCount} * kCoffSymbolSize;
    for (const PeSectionHeader& header : image->Sections()) {
        PeSection section;
        section.name = header.name;
        section.virtualSize = header.virtualSize;
        section.address = header.address;
        section.fileSize = header.fileSize;
        section.fileOffset = header.fileOffset;
        section.characteristics = header.characteristics;
        // Long names ("/4") are offsets into the COFF string table.
        if (section.name.size() > 1 && section.name[0] == '/' && headers.symbolTable != 0) {
            const std::uint64_t nameOffset = stringTable + std::strtoul(section.name.c_str() + 1, nullptr, 10);
            std::string longName;
            // Reading stops at a null byte or the end of the file, keeping what was gathered.
            for (std::uint64_t at = nameOffset; raw.Has(at, 1) && file_[at] != 0; ++at) {
                longName.push_back(static_cast<char>(file_[at]));
            }
            if (!longName.empty()) section.name = longName;
        }
        sections_.push_back(section);
    }
    return true;
}

// First section with exactly this name, compared case by case; the pointer lives as long as
// sections_ is unchanged.
const PeSection* PeImage::FindSection(std::string_view name) const {
    for (const PeSection& section : sections_) {
        if (section.name == name) return &section;
    }
    return nullptr;
}

// The whole range must lie in one section's raw data (fileSize, not virtualSize), so bytes present
// only in memory have no offset. Example: a section at 0x2000 with file offset 0x400 and size
// 0x600 maps address 0x2100, size 0x10, to 0x500, as long as 0x510 fits in the file. The first
// matching section wins.
std::optional<std::uint32_t> PeImage::FileOffsetOf(std::uint32_t address, std::uint32_t size) const {
    for (const PeSection& section : sections_) {
        if (address >= section.address &&
            std::uint64_t{address} + size <= std::uint64_t{section.address} + section.fileSize) {
            const std::uint64_t offset = std::uint64_t{section.fileOffset} + (address - section.address);
            if (offset + size <= file_.size()) return static_cast<std::uint32_t>(offset);
        }
    }
    return std::nullopt;
}

// directory is an offset from the start of the resource data; the count of named entries is at +12
// and 8-byte entries start at +16, named ones first. Only named entries are compared, by their
// length-prefixed UTF-16 names unit by unit, case-sensitive. The raw target is returned, with the
// top bit still set for a subdirectory.
std::optional<std::uint32_t> PeImage::FindDirectoryEntry(std::uint32_t directory, std::u16string_view name) const {
    const auto base = FileOffsetOf(resourceAddress_, resourceSize_);
    if (!base) return std::nullopt;
    // FileOffsetOf has checked that base plus resourceSize_ fits in the file.
    const Bytes resources{file_.subspan(*base, resourceSize_)};
    const auto namedCount = resources.U16(std::uint64_t{directory} + 12);
    if (!namedCount) return std::nullopt;
    for (std::uint32_t index = 0; index < *namedCount; ++index) {
        const std::uint64_t entry = std::uint64_t{directory} + 16 + 8 * index;
        const auto nameField = resources.U32(entry);
        const auto target = resources.U32(entry + 4);
        // A named entry whose name field lacks the top bit ends the search with nothing.
        if (!nameField || !target || (*nameField & kHighBit) == 0) return std::nullopt;
        const std::uint32_t nameOffset = *nameField & ~kHighBit;
        const auto length = resources.U16(nameOffset);
        // Names of another length, or running past the resource data, are skipped.
        if (!length || *length != name.size() || !resources.Has(nameOffset + 2, 2u * *length)) continue;
        bool equal = true;
        for (std::size_t at = 0; at < name.size() && equal; ++at) {
            equal = ReadU16(resources.data.data() + nameOffset + 2 + 2 * at) == name[at];
        }
        if (equal) return *target;
    }
    return std::nullopt;
}

// The first entry of either kind, named or numbered: its target field sits at +20. Nothing for an
// empty directory.
std::optional<std::uint32_t> PeImage::FirstDirectoryEntry(std::uint32_t directory) const {
    const auto base = FileOffsetOf(resourceAddress_, resourceSize_);
    if (!base) return std::nullopt;
    const Bytes resources{file_.subspan(*base, resourceSize_)};
    const auto namedCount = resources.U16(std::uint64_t{directory} + 12);
    const auto idCount = resources.U16(std::uint64_t{directory} + 14);
    if (!namedCount || !idCount || *namedCount + *idCount == 0) return std::nullopt;
    return resources.U32(std::uint64_t{directory} + 16 + 4);
}

// Type and name match by name string only, so numbered types and names are not found here. The
// language level takes whichever entry comes first and must be a data entry, whose first two words
// give the data's address and size.
std::optional<std::span<const std::uint8_t>> PeImage::FindResource(std::u16string_view type,
                                                                   std::u16string_view name) const {
    if (resourceSize_ == 0) return std::nullopt;
    // Three levels: type, name, language; the first two name subdirectories, the last data.
    const auto typeEntry = FindDirectoryEntry(0, type);
    if (!typeEntry || (*typeEntry & kHighBit) == 0) return std::nullopt;
    const auto nameEntry = FindDirectoryEntry(*typeEntry & ~kHighBit, name);
    if (!nameEntry || (*nameEntry & kHighBit) == 0) return std::nullopt;
    const auto languageEntry = FirstDirectoryEntry(*nameEntry & ~kHighBit);
    if (!languageEntry || (*languageEntry & kHighBit) != 0) return std::nullopt;

    // The lookups above already succeeded with the same arguments, so base holds an offset here.
    const auto base = FileOffsetOf(resourceAddress_, resourceSize_);
    const Bytes resources{file_.subspan(*base, resourceSize_)};
    const auto dataAddress = resources.U32(*languageEntry);
    const auto dataSize = resources.U32(*languageEntry + 4);
    // These checks test presence only: a data size of zero still passes and gives an empty span.
    if (!dataAddress || !dataSize) return std::nullopt;
    // The data address is relative to the image, so it is mapped to a file offset like any other.
    const auto offset = FileOffsetOf(*dataAddress, *dataSize);
    if (!offset) return std::nullopt;
    return file_.subspan(*offset, *dataSize);
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    // Nothing when the file cannot be opened; an empty file gives an empty vector.
    if (!stream) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

}  // namespace brevant::symbols
