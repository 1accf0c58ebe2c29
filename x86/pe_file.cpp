/*
 * Loads a PE image from disk or memory into a PeFile holding its mode, image base, entry point and
 * section bytes, and answers reads of absolute addresses from those bytes. ReadPeFile reads the
 * whole file and hands it to ParsePeFile. PeImageReader keeps only a reference to its PeFile, so
 * that PeFile must outlive the reader.
 */
#include "x86/pe_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "base/pe_image.h"

namespace brevant::x86 {

const PeSection* PeFile::SectionAt(std::uint32_t rva) const {
    for (const PeSection& section : sections)
        if (rva >= section.virtualAddress && rva - section.virtualAddress < section.virtualSize) return &section;
    return nullptr;
}

bool PeImageReader::Read(std::uint64_t address, void* buffer, std::size_t size) const {
    // Addresses below the base, or more than 4 GiB past it, are rejected before the cast, so
    // truncation cannot alias them onto a section.
    if (address < file_.imageBase || address - file_.imageBase > 0xFFFFFFFF) return false;
    const PeSection* section = file_.SectionAt(static_cast<std::uint32_t>(address - file_.imageBase));
    if (section == nullptr) return false;
    const BufferMemoryReader bytes(file_.imageBase + section->virtualAddress, section->bytes.data(),
                                   section->bytes.size());
    return bytes.Read(address, buffer, size);
}

std::optional<PeFile> ParsePeFile(const std::vector<std::uint8_t>& image) {
    const SpanImageBytes bytes(image);
    const auto parsed = PeImage::Open(bytes, PeLayout::file);
    if (!parsed) return std::nullopt;
    PeFile file;
    // Only i386 and AMD64 images are accepted.
    if (parsed->Headers().machine == pe::kMachineI386) {
        file.mode = Mode::Bits32;
    } else if (parsed->Headers().machine == pe::kMachineAmd64) {
        file.mode = Mode::Bits64;
    } else {
        return std::nullopt;
    }
    file.imageBase = parsed->Headers().imageBase;
    file.entryPoint = parsed->Headers().entryPoint;

    for (const PeSectionHeader& header : parsed->Sections()) {
        PeSection section;
        section.name = header.name;
        section.virtualAddress = header.address;
        // Some linkers leave the virtual size empty; the raw size then stands for it.
        section.virtualSize = header.virtualSize != 0 ? header.virtualSize : header.fileSize;
        section.characteristics = header.characteristics;
        // The raw data is rounded up to the file alignment; the padding past the virtual size is no code.
        section.bytes.resize(std::min(header.fileSize, section.virtualSize));
        // One unreadable section rejects the whole file.
        if (!bytes.Read(header.fileOffset, section.bytes.data(), section.bytes.size())) return std::nullopt;
        file.sections.push_back(std::move(section));
    }
    return file;
}

std::optional<PeFile> ReadPeFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return std::nullopt;
    const std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    return ParsePeFile(image);
}

}  // namespace brevant::x86
