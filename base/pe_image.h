#pragma once
// The one reader of Windows executable images (PE32 and PE32+): headers, sections, exports,
// imports and the exception directory. It never touches memory itself but asks ImageBytes,
// so the same code reads a file's bytes, a module mapped in this process and a module in
// another process. Images may be damaged or hostile: every read is checked, counts are capped,
// and whatever cannot be read comes back as "not found" or empty.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brevant {

// The bytes of one image by position: the file offset for a file, the relative address for a
// mapped image. A read fails as a whole when any of its bytes cannot be read.
class ImageBytes {
public:
    virtual ~ImageBytes() = default;
    virtual bool Read(std::uint64_t position, void* buffer, std::size_t size) const = 0;
};

// Bytes held in a buffer; nothing past its end is readable.
class SpanImageBytes final : public ImageBytes {
public:
    explicit SpanImageBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool Read(std::uint64_t position, void* buffer, std::size_t size) const override;

private:
    std::span<const std::uint8_t> bytes_;
};

// How the bytes lie: as in the file (sections at their raw offsets) or as mapped by the loader
// (sections at their relative addresses).
enum class PeLayout { file, mapped };

namespace pe {
constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kSubsystemWindowsGui = 2;
constexpr std::uint16_t kSubsystemWindowsCui = 3;
constexpr unsigned kExportDirectory = 0;
constexpr unsigned kImportDirectory = 1;
constexpr unsigned kResourceDirectory = 2;
constexpr unsigned kExceptionDirectory = 3;
constexpr std::uint32_t kSectionCode = 0x00000020;
constexpr std::uint32_t kSectionInitializedData = 0x00000040;
constexpr std::uint32_t kSectionUninitializedData = 0x00000080;
constexpr std::uint32_t kSectionExecute = 0x20000000;
// Larger export or import tables than these are damaged.
constexpr std::uint32_t kMaxExports = 1 << 16;
constexpr std::uint32_t kMaxImportModules = 4096;
constexpr std::uint32_t kMaxImportSlots = 1 << 16;
constexpr std::size_t kMaxNameLength = 512;
}  // namespace pe

struct PeHeaders {
    std::uint64_t ntOffset = 0;  // where "PE\0\0" is
    std::uint16_t machine = 0;
    std::uint16_t sectionCount = 0;
    std::uint32_t timeDateStamp = 0;
    std::uint32_t symbolTable = 0;  // file offset of the COFF symbols, 0 when none
    std::uint32_t symbolCount = 0;
    std::uint16_t optionalHeaderSize = 0;
    std::uint16_t characteristics = 0;
    bool is64Bit = false;  // from the optional header's magic
    std::uint32_t sizeOfCode = 0;
    std::uint32_t sizeOfInitializedData = 0;
    std::uint32_t sizeOfUninitializedData = 0;
    std::uint32_t entryPoint = 0;  // relative
    std::uint32_t baseOfCode = 0;
    std::uint32_t baseOfData = 0;  // PE32 only
    std::uint64_t imageBase = 0;
    std::uint32_t sizeOfImage = 0;
    std::uint32_t sizeOfHeaders = 0;
    std::uint16_t subsystem = 0;
    std::uint32_t directoryCount = 0;

    std::uint64_t OptionalHeaderOffset() const { return ntOffset + 24; }
    std::uint64_t SectionTableOffset() const { return OptionalHeaderOffset() + optionalHeaderSize; }
};

struct PeDirectory {
    std::uint32_t address = 0;  // relative
    std::uint32_t size = 0;

    bool Contains(std::uint32_t rva) const { return rva >= address && rva - address < size; }
};

struct PeSectionHeader {
    std::string name;  // the eight bytes of the header, up to the first zero
    std::uint32_t virtualSize = 0;
    std::uint32_t address = 0;  // relative
    std::uint32_t fileSize = 0;
    std::uint32_t fileOffset = 0;
    std::uint32_t characteristics = 0;
};

struct PeExport {
    std::uint32_t ordinal = 0;  // with the directory's base added
    std::uint32_t address = 0;  // relative; for a forwarder, that of its text
    std::string name;           // empty when exported by ordinal only
    bool forwarded = false;     // the address lies in the export directory and names another export
    std::string forwarder;      // "MODULE.Name" or "MODULE.#7"
};

struct PeImportSlot {
    std::uint32_t address = 0;  // relative address of the slot in the import address table
    std::uint64_t value = 0;    // the slot's content: the bound address once the loader ran
    bool byOrdinal = false;
    std::uint16_t ordinal = 0;
    std::uint16_t hint = 0;
    std::string name;
};

struct PeImportModule {
    std::string name;
    std::uint32_t lookupTable = 0;   // relative; 0 when the image has none
    std::uint32_t addressTable = 0;  // relative
    std::vector<PeImportSlot> slots;
};

// One entry of the exception directory of an x86-64 image: a function and its unwind data.
struct PeRuntimeFunction {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    std::uint32_t unwindInfo = 0;
};

struct PeUnwindInfo {
    std::uint8_t version = 0;
    std::uint8_t flags = 0;  // 1 exception handler, 2 termination handler, 4 chained
    std::uint8_t prologSize = 0;
    std::uint8_t frameRegister = 0;
    std::uint8_t frameOffset = 0;  // scaled by 16
    std::vector<std::uint16_t> codes;
    std::optional<PeRuntimeFunction> chained;
};

class PeImage {
public:
    // Nothing when the bytes hold no PE32 or PE32+ headers with a readable section table. The
    // bytes must outlive the image.
    static std::optional<PeImage> Open(const ImageBytes& bytes, PeLayout layout);

    const PeHeaders& Headers() const { return headers_; }
    PeLayout Layout() const { return layout_; }
    const std::vector<PeSectionHeader>& Sections() const { return sections_; }
    const PeSectionHeader* SectionAt(std::uint32_t rva) const;
    // An empty directory when the header does not list it.
    PeDirectory Directory(unsigned index) const;

    // Where in the bytes the range of relative addresses lies; nothing when it does not lie
    // wholly in the headers or the stored data of one section (in a file) or in the image.
    std::optional<std::uint64_t> PositionOf(std::uint32_t rva, std::size_t size) const;
    bool ReadAt(std::uint32_t rva, void* buffer, std::size_t size) const;
    std::optional<std::uint16_t> U16At(std::uint32_t rva) const;
    std::optional<std::uint32_t> U32At(std::uint32_t rva) const;
    std::optional<std::uint64_t> U64At(std::uint32_t rva) const;
    // A zero-terminated text of at most maxLength characters; nothing when unreadable or longer.
    std::optional<std::string> TextAt(std::uint32_t rva, std::size_t maxLength = pe::kMaxNameLength) const;

    // All exports with a non-zero address, in ordinal order; empty when the table is damaged.
    std::vector<PeExport> Exports() const;
    std::optional<PeExport> FindExport(std::string_view name) const;
    std::optional<PeExport> FindExport(std::uint32_t ordinal) const;

    // The import descriptors up to the terminating one (or the cap, or the first unreadable).
    std::vector<PeImportModule> Imports() const;

    // The exception directory's entry covering the relative address (x86-64 images only).
    std::optional<PeRuntimeFunction> FindRuntimeFunction(std::uint32_t rva) const;
    std::optional<PeUnwindInfo> UnwindInfo(const PeRuntimeFunction& function) const;

private:
    PeImage(const ImageBytes& bytes, PeLayout layout) : bytes_(&bytes), layout_(layout) {}
    bool ReadHeaders();
    std::optional<PeExport> ExportAt(std::uint32_t index, const PeDirectory& directory, std::uint32_t base,
                                     std::uint32_t functions) const;

    const ImageBytes* bytes_;
    PeLayout layout_;
    PeHeaders headers_;
    std::vector<PeSectionHeader> sections_;
};

}  // namespace brevant
