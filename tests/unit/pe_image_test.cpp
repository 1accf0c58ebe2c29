// The PE image reader over small images built here, in both layouts: as a file and as mapped.

#include "base/pe_image.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/little_endian.h"

namespace brevant {
namespace {

// Offset of the NT headers, written at 0x3C as e_lfanew. The 4-byte signature and the 20-byte COFF
// header put the optional header 24 bytes after it.
constexpr std::uint32_t kNt = 0x40;
constexpr std::uint32_t kOptional = kNt + 24;

// Two sections whose file offsets differ from their addresses, so that a reader mixing up the
// layouts reads the wrong bytes: .text at 0x1000 (file 0x400), .rdata at 0x2000 (file 0x600).
class TestImage {
public:
    // Builds a PE32 or PE32+ header set in both buffers. The file buffer of 0x1600 bytes ends
    // where the raw data of .rdata ends (0x600 + 0x1000). The mapped buffer of 0x3000 bytes equals
    // the SizeOfImage written below. The optional header sizes 224 or 240 and the magic 0x10B or
    // 0x20B follow the two PE layouts, and the section table starts right after that header.
    explicit TestImage(bool is64) : is64_(is64), file_(0x1600), mapped_(0x3000) {
        Put16(0, 0x5A4D);
        Put32(0x3C, kNt);
        Put32(kNt, 0x00004550);
        Put16(kNt + 4, is64 ? pe::kMachineAmd64 : pe::kMachineI386);
        Put16(kNt + 6, 2);
        // A fixed value that the header test reads back as timeDateStamp.
        Put32(kNt + 8, 0x5E1F0A11);
        Put16(kNt + 20, is64 ? 240 : 224);
        Put16(kOptional, is64 ? 0x20B : 0x10B);
        Put32(kOptional + 16, 0x1004);
        if (is64) {
            // The 64-bit image base goes in as two halves, 0x40000000 low and 0x1 high, giving the
            // 0x140000000 that the header test expects.
            Put32(kOptional + 24, 0x40000000);
            Put32(kOptional + 28, 0x1);
        } else {
            // In PE32 the field at offset 24 is BaseOfData, so the 32-bit image base sits at 28.
            Put32(kOptional + 28, 0x00400000);
        }
        Put32(kOptional + 56, 0x3000);
        Put32(kOptional + 60, 0x400);
        Put16(kOptional + 68, is64 ? pe::kSubsystemWindowsGui : pe::kSubsystemWindowsCui);
        // Sixteen data directory entries are declared, so every index that SetDirectory writes
        // lies inside the declared table.
        Put32(kOptional + (is64 ? 108 : 92), 16);
        const std::uint32_t table = kOptional + (is64 ? 240 : 224);
        // .text covers RVAs 0x1000 to 0x11FF and .rdata covers 0x2000 to 0x2FFF; each size serves
        // as both virtual size and raw size.
        PutSection(table, ".text", 0x1000, 0x200, 0x400, 0x60000020);
        PutSection(table + 40, ".rdata", 0x2000, 0x1000, 0x600, 0x40000040);
    }

    // Writes the same bytes at rva in the mapped buffer and at the matching offset in the file
    // buffer. RVAs from 0x2000 move to the raw data of .rdata at 0x600, RVAs from 0x1000 move to
    // that of .text at 0x400, and header RVAs stay put; so 0x2040 lands at file offset 0x640. The
    // offset is chosen once from the start RVA, and at() throws std::out_of_range for a write past
    // either buffer.
    void Put(std::uint32_t rva, std::initializer_list<std::uint8_t> bytes) {
        std::uint32_t offset = rva;
        if (rva >= 0x2000) {
            offset = rva - 0x2000 + 0x600;
        } else if (rva >= 0x1000) {
            offset = rva - 0x1000 + 0x400;
        }
        for (std::uint8_t byte : bytes) {
            file_.at(offset++) = byte;
            mapped_.at(rva++) = byte;
        }
    }
    // Width of one import thunk: 4 bytes in PE32, 8 in PE32+.
    std::uint32_t SlotSize() const { return is64_ ? 8 : 4; }
    // Little-endian, low byte first; Put32 and PutSlot build on it the same way.
    void Put16(std::uint32_t rva, std::uint16_t value) { Put(rva, {std::uint8_t(value), std::uint8_t(value >> 8)}); }
    void Put32(std::uint32_t rva, std::uint32_t value) {
        Put16(rva, static_cast<std::uint16_t>(value));
        Put16(rva + 2, static_cast<std::uint16_t>(value >> 16));
    }
    void PutSlot(std::uint32_t rva, std::uint64_t value) {
        Put32(rva, static_cast<std::uint32_t>(value));
        // The upper half is written only for PE32+, so a 64-bit value in a PE32 image keeps just
        // its low 32 bits.
        if (is64_) Put32(rva + 4, static_cast<std::uint32_t>(value >> 32));
    }
    // The loop runs to text.size() inclusive, so the terminating zero from c_str() is written too
    // and readers find the end of the name.
    void PutText(std::uint32_t rva, const std::string& text) {
        for (std::size_t at = 0; at <= text.size(); ++at)
            Put(rva + static_cast<std::uint32_t>(at), {std::uint8_t(text.c_str()[at])});
    }
    // The data directory array begins at optional header offset 96 (PE32) or 112 (PE32+). Each
    // entry is an RVA and then a size, 8 bytes in all.
    void SetDirectory(unsigned index, std::uint32_t rva, std::uint32_t size) {
        const std::uint32_t at = kOptional + (is64_ ? 112 : 96) + 8 * index;
        Put32(at, rva);
        Put32(at + 4, size);
    }
    const std::vector<std::uint8_t>& Bytes(PeLayout layout) const { return layout == PeLayout::file ? file_ : mapped_; }
    // Mutable access to the file buffer only. Damage done through it does not reach the mapped
    // copy, which is why the damage test opens only the file layout.
    std::vector<std::uint8_t>& File() { return file_; }

private:
    // Fills one 40-byte section header: name at 0, VirtualSize at 8, VirtualAddress at 12,
    // SizeOfRawData at 16, PointerToRawData at 20, Characteristics at 36.
    void PutSection(std::uint32_t at, const char* name, std::uint32_t rva, std::uint32_t size, std::uint32_t offset,
                    std::uint32_t characteristics) {
        for (std::uint32_t c = 0; name[c] != 0; ++c) Put(at + c, {std::uint8_t(name[c])});
        Put32(at + 8, size);
        Put32(at + 12, rva);
        Put32(at + 16, size);
        Put32(at + 20, offset);
        Put32(at + 36, characteristics);
    }

    bool is64_;
    std::vector<std::uint8_t> file_;
    std::vector<std::uint8_t> mapped_;
};

// Every reading test walks both layouts, so the same expectations cover both RVA-to-offset
// translation and direct RVA reads.
const PeLayout kLayouts[] = {PeLayout::file, PeLayout::mapped};

// Pairs each bitness with a different machine, image base and subsystem, so a reader that takes a
// field from the wrong layout fails a check.
TEST(PeImageTest, HeadersAndSectionsOfPe32AndPe32Plus) {
    struct Case {
        bool is64;
        std::uint16_t machine;
        std::uint64_t imageBase;
        std::uint16_t subsystem;
    };
    const Case cases[] = {
        {false, pe::kMachineI386, 0x00400000, pe::kSubsystemWindowsCui},
        {true, pe::kMachineAmd64, 0x140000000, pe::kSubsystemWindowsGui},
    };
    for (const Case& c : cases) {
        const TestImage built(c.is64);
        for (PeLayout layout : kLayouts) {
            SCOPED_TRACE(testing::Message() << "64-bit " << c.is64 << " layout " << int(layout));
            const SpanImageBytes bytes(built.Bytes(layout));
            const auto image = PeImage::Open(bytes, layout);
            ASSERT_TRUE(image);
            const PeHeaders& h = image->Headers();
            EXPECT_EQ(h.machine, c.machine);
            EXPECT_EQ(h.is64Bit, c.is64);
            EXPECT_EQ(h.imageBase, c.imageBase);
            EXPECT_EQ(h.subsystem, c.subsystem);
            EXPECT_EQ(h.entryPoint, 0x1004u);
            EXPECT_EQ(h.sizeOfImage, 0x3000u);
            EXPECT_EQ(h.timeDateStamp, 0x5E1F0A11u);
            ASSERT_EQ(image->Sections().size(), 2u);
            EXPECT_EQ(image->Sections()[1].name, ".rdata");
            EXPECT_EQ(image->Sections()[1].fileOffset, 0x600u);
            // 0x2FFF is the last byte of .rdata (0x2000 + 0x1000 - 1).
            EXPECT_EQ(image->SectionAt(0x2FFF), &image->Sections()[1]);
            // 0x1200 is one past the 0x200 bytes of .text and below .rdata, so no section holds
            // it.
            EXPECT_EQ(image->SectionAt(0x1200), nullptr);
        }
    }
}

// Each case damages a fresh PE32 file buffer, and Open must then give no image. Cutting at
// kOptional + 224 + 50 keeps the first 40-byte section header whole and cuts the second.
// 0xFFFFFFF0 as e_lfanew overflows 32 bits once the header sizes are added to it. 0x15FE leaves
// two bytes for a four-byte signature. Setting byte kNt + 7 turns the section count 2 into 0x0102,
// which is 258 headers of 40 bytes, far past 0x1600.
TEST(PeImageTest, DamagedHeadersAreNoImage) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    const Case cases[] = {
        {"empty", [](auto& file) { file.clear(); }},
        {"cut before e_lfanew", [](auto& file) { file.resize(0x3C); }},
        {"cut after the DOS header", [](auto& file) { file.resize(kNt); }},
        {"cut inside the COFF header", [](auto& file) { file.resize(kNt + 12); }},
        {"cut inside the optional header", [](auto& file) { file.resize(kOptional + 60); }},
        {"cut inside the section table", [](auto& file) { file.resize(kOptional + 224 + 50); }},
        {"no MZ", [](auto& file) { file[0] = 'X'; }},
        {"e_lfanew past the end", [](auto& file) { WriteU32(&file[0x3C], 0xFFFFFFF0u); }},
        {"e_lfanew at the last bytes", [](auto& file) { WriteU32(&file[0x3C], 0x15FE); }},
        {"no PE signature", [](auto& file) { file[kNt + 1] = 'X'; }},
        {"unknown optional header", [](auto& file) { file[kOptional + 1] = 0x03; }},
        {"more sections than the file holds", [](auto& file) { file[kNt + 7] = 0x01; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestImage built(false);
        c.damage(built.File());
        const SpanImageBytes bytes(built.File());
        EXPECT_FALSE(PeImage::Open(bytes, PeLayout::file));
    }
}

// Exports with base 5: Alpha (5), a gap (6), Forward (7, forwarded), Beta (8); a fifth name
// lies out of range and one ordinal names no function.
TestImage WithExports(bool is64) {
    TestImage built(is64);
    // The export directory opens .rdata. Its fields at 16 to 36 are Base, NumberOfFunctions,
    // NumberOfNames and the RVAs of the function, name and name-ordinal arrays. The ordinal of an
    // export is Base plus its index in the function array.
    built.SetDirectory(pe::kExportDirectory, 0x2000, 0x200);
    built.Put32(0x2000 + 16, 5);
    built.Put32(0x2000 + 20, 4);
    built.Put32(0x2000 + 24, 5);
    built.Put32(0x2000 + 28, 0x2040);
    built.Put32(0x2000 + 32, 0x2060);
    built.Put32(0x2000 + 36, 0x2080);
    // Entry 2 points inside the range of the directory itself, 0x2000 to 0x21FF, which marks it as
    // a forwarder; its text, OTHER.Thing, sits at that address.
    const std::uint32_t functions[] = {0x1010, 0, 0x2100, 0x1020};
    for (std::uint32_t i = 0; i < 4; ++i) built.Put32(0x2040 + 4 * i, functions[i]);
    const std::uint32_t names[] = {0x2120, 0x2130, 0x2140, 0x7FFFFFF0, 0x2150};
    // Name-ordinal values index the function array. Name 3, with the out-of-range RVA, pairs with
    // index 1, the zero entry. Nowhere pairs with index 9, past the four functions.
    const std::uint16_t ordinals[] = {0, 2, 3, 1, 9};
    for (std::uint32_t i = 0; i < 5; ++i) {
        built.Put32(0x2060 + 4 * i, names[i]);
        built.Put16(0x2080 + 2 * i, ordinals[i]);
    }
    built.PutText(0x2100, "OTHER.Thing");
    built.PutText(0x2120, "Alpha");
    built.PutText(0x2130, "Forward");
    built.PutText(0x2140, "Beta");
    built.PutText(0x2150, "Nowhere");
    return built;
}

// Each found export must be the same record whether it is looked up by name or by ordinal. Rows
// with ordinal 0 check only that the name lookup fails. Names with a missing or extra letter must
// not match by prefix.
TEST(PeImageTest, ExportsByNameAndOrdinalWithForwarders) {
    struct Case {
        std::string name;
        std::uint32_t ordinal;  // 0: not found
        std::uint32_t address;
        std::string forwarder;
    };
    const Case cases[] = {
        {"Alpha", 5, 0x1010, ""}, {"Forward", 7, 0x2100, "OTHER.Thing"},
        {"Beta", 8, 0x1020, ""},  {"Alph", 0, 0, ""},
        {"AlphaX", 0, 0, ""},     {"Nowhere", 0, 0, ""},
    };
    for (bool is64 : {false, true}) {
        const TestImage built = WithExports(is64);
        for (PeLayout layout : kLayouts) {
            const SpanImageBytes bytes(built.Bytes(layout));
            const auto image = PeImage::Open(bytes, layout);
            ASSERT_TRUE(image);
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name + (is64 ? " 64" : " 32") + (layout == PeLayout::file ? " file" : " mapped"));
                const auto byName = image->FindExport(c.name);
                const auto byOrdinal = image->FindExport(c.ordinal);
                if (c.ordinal == 0) {
                    EXPECT_FALSE(byName);
                    continue;
                }
                ASSERT_TRUE(byName);
                ASSERT_TRUE(byOrdinal);
                for (const PeExport& found : {*byName, *byOrdinal}) {
                    EXPECT_EQ(found.name, c.name);
                    EXPECT_EQ(found.ordinal, c.ordinal);
                    EXPECT_EQ(found.address, c.address);
                    EXPECT_EQ(found.forwarded, !c.forwarder.empty());
                    EXPECT_EQ(found.forwarder, c.forwarder);
                }
            }
            // 0 and 4 lie below Base 5, 6 is the zero function, 9 is past 5 + 4 - 1 = 8, and
            // 0xFFFFFFFF sits at the top of the 32-bit range.
            for (std::uint32_t ordinal : {0u, 4u, 6u, 9u, 0xFFFFFFFFu})
                EXPECT_FALSE(image->FindExport(ordinal)) << ordinal;

            // Only the three exports that have both a readable name and a function come back:
            // Alpha, Forward and Beta.
            const auto all = image->Exports();
            ASSERT_EQ(all.size(), 3u);
            EXPECT_EQ(all[0].name, "Alpha");
            EXPECT_EQ(all[1].ordinal, 7u);
            EXPECT_TRUE(all[1].forwarded);
            EXPECT_EQ(all[2].name, "Beta");
        }
    }
}

// Each case overwrites one field of an otherwise good export directory. The image still opens, but
// the whole table is then refused, so even Beta, whose own entries are intact, is not found. Names
// at 0x2FFE leave 2 bytes before the end of the image where five 4-byte entries need 20. A count
// of 0x100000 functions needs 4 MiB. A count of 0xFFFFFFFF names, times 4, exceeds 32 bits.
TEST(PeImageTest, DamagedExportTablesExportNothing) {
    struct Case {
        const char* what;
        std::uint32_t field;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"functions out of range", 28, 0xFFFFFF00}, {"names out of range", 32, 0x00002FFE},
        {"ordinals out of range", 36, 0x7FFFFFFF},  {"too many functions", 20, 0x00100000},
        {"too many names", 24, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestImage built = WithExports(false);
        built.Put32(0x2000 + c.field, c.value);
        for (PeLayout layout : kLayouts) {
            const SpanImageBytes bytes(built.Bytes(layout));
            const auto image = PeImage::Open(bytes, layout);
            ASSERT_TRUE(image);
            EXPECT_TRUE(image->Exports().empty());
            EXPECT_FALSE(image->FindExport("Beta"));
        }
    }
}

TEST(PeImageTest, ImportsByNameAndOrdinal) {
    for (bool is64 : {false, true}) {
        TestImage built(is64);
        // The ordinal flag is the top bit of a thunk: bit 31 in PE32 and bit 63 in PE32+.
        const std::uint64_t ordinalFlag = is64 ? std::uint64_t{1} << 63 : 0x80000000u;
        // 60 bytes hold three 20-byte descriptors. Only the first is filled, and the zero bytes
        // after it end the list.
        built.SetDirectory(pe::kImportDirectory, 0x2400, 60);
        // Descriptor fields: lookup table RVA at 0, name RVA at 12, address table RVA at 16.
        built.Put32(0x2400, 0x2500);
        built.Put32(0x2400 + 12, 0x2700);
        built.Put32(0x2400 + 16, 0x2600);
        built.PutText(0x2700, "KERNEL32.dll");
        // The first lookup thunk points at a hint/name entry: a 16-bit hint at 0x2710 and the name
        // right after it at 0x2712. The zero slot after the second thunk ends the list.
        built.PutSlot(0x2500, 0x2710);
        built.PutSlot(0x2500 + built.SlotSize(), ordinalFlag | 42);
        built.Put16(0x2710, 7);
        built.PutText(0x2712, "ExitProcess");
        // As the loader leaves them: bound addresses in the address table.
        built.PutSlot(0x2600, 0x7FF0001000);
        built.PutSlot(0x2600 + built.SlotSize(), 0x7FF0002000);
        for (PeLayout layout : kLayouts) {
            SCOPED_TRACE(testing::Message() << "64-bit " << is64 << " layout " << int(layout));
            const SpanImageBytes bytes(built.Bytes(layout));
            const auto image = PeImage::Open(bytes, layout);
            ASSERT_TRUE(image);
            const auto modules = image->Imports();
            ASSERT_EQ(modules.size(), 1u);
            EXPECT_EQ(modules[0].name, "KERNEL32.dll");
            ASSERT_EQ(modules[0].slots.size(), 2u);
            const PeImportSlot& first = modules[0].slots[0];
            const PeImportSlot& second = modules[0].slots[1];
            EXPECT_FALSE(first.byOrdinal);
            EXPECT_EQ(first.name, "ExitProcess");
            EXPECT_EQ(first.hint, 7);
            EXPECT_EQ(first.address, 0x2600u);
            // Names come from the lookup table, while value is the raw slot of the address table.
            // A PE32 slot keeps only the low half of 0x7FF0001000, hence 0xF0001000.
            EXPECT_EQ(first.value, is64 ? 0x7FF0001000u : 0xF0001000u);
            EXPECT_TRUE(second.byOrdinal);
            EXPECT_EQ(second.ordinal, 42);
            EXPECT_EQ(second.address, 0x2600u + built.SlotSize());
        }
    }
}

TEST(PeImageTest, ImportDescriptorsWithoutTerminatorStopAtTheEndOfTheData) {
    TestImage built(false);
    // The directory runs from 0x2F00 to the end of the image at 0x3000, and every 4 bytes hold
    // 0x2E00. So each 20-byte descriptor gets 0x2E00 as its lookup table, name and address table,
    // and none is all zero. The 256 bytes give 12 whole descriptors with 16 bytes left over.
    built.SetDirectory(pe::kImportDirectory, 0x2F00, 0x100);
    built.PutText(0x2E00, "X.dll");
    // Twelve whole descriptors fit before the end of .rdata, the thirteenth is cut.
    for (std::uint32_t at = 0x2F00; at + 4 <= 0x3000; at += 4) built.Put32(at, 0x2E00);
    for (PeLayout layout : kLayouts) {
        const SpanImageBytes bytes(built.Bytes(layout));
        const auto image = PeImage::Open(bytes, layout);
        ASSERT_TRUE(image);
        const auto modules = image->Imports();
        ASSERT_EQ(modules.size(), 12u);
        EXPECT_EQ(modules[11].name, "X.dll");
        EXPECT_EQ(modules[0].addressTable, 0x2E00u);
    }
}

TEST(PeImageTest, RuntimeFunctionsAndUnwindData) {
    TestImage built(true);
    // 36 bytes are three 12-byte runtime function entries, each holding begin, end and unwind info
    // RVA, sorted by begin.
    built.SetDirectory(pe::kExceptionDirectory, 0x2800, 36);
    const std::uint32_t entries[3][3] = {{0x1000, 0x1010, 0x2A00}, {0x1010, 0x1040, 0x2A10}, {0x1080, 0x1100, 0x2A40}};
    for (std::uint32_t i = 0; i < 3; ++i)
        for (std::uint32_t j = 0; j < 3; ++j) built.Put32(0x2800 + 12 * i + 4 * j, entries[i][j]);
    // Version 1, chained, a prolog of 4 bytes, one code, frame register 5 at offset 2 * 16.
    built.Put(0x2A10, {0x21, 4, 1, 0x25});
    // One 16-bit unwind code. With an odd count, the code array is padded to an even number of
    // slots, so the chained entry starts at 0x2A14 + 4 = 0x2A18.
    built.Put16(0x2A14, 0x0432);
    // The chained entry copies entry 0, which the unwind info must report back.
    for (std::uint32_t j = 0; j < 3; ++j) built.Put32(0x2A18 + 4 * j, entries[0][j]);

    struct Case {
        std::uint32_t rva;
        int entry;  // -1: none
    };
    // End addresses are exclusive: 0x1010 belongs to entry 1, not entry 0. The range 0x1040 to
    // 0x107F falls in the gap before entry 2.
    const Case cases[] = {{0x0FFF, -1}, {0x1000, 0},  {0x100F, 0}, {0x1010, 1}, {0x103F, 1},
                          {0x1040, -1}, {0x1050, -1}, {0x1080, 2}, {0x10FF, 2}, {0x1100, -1}};
    for (PeLayout layout : kLayouts) {
        const SpanImageBytes bytes(built.Bytes(layout));
        const auto image = PeImage::Open(bytes, layout);
        ASSERT_TRUE(image);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.rva);
            const auto found = image->FindRuntimeFunction(c.rva);
            ASSERT_EQ(found.has_value(), c.entry >= 0);
            if (found) EXPECT_EQ(found->unwindInfo, entries[c.entry][2]);
        }
        // 0x1020 lies in entry 1, whose unwind info at 0x2A10 holds the chained data built above.
        const auto info = image->UnwindInfo(*image->FindRuntimeFunction(0x1020));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->version, 1);
        EXPECT_EQ(info->flags, 4);
        EXPECT_EQ(info->prologSize, 4);
        EXPECT_EQ(info->frameRegister, 5);
        EXPECT_EQ(info->frameOffset, 2);
        EXPECT_EQ(info->codes, std::vector<std::uint16_t>{0x0432});
        ASSERT_TRUE(info->chained);
        EXPECT_EQ(info->chained->begin, 0x1000u);
        EXPECT_EQ(info->chained->unwindInfo, 0x2A00u);
        // An unwind info RVA of 0x2FFE leaves two bytes before the end of the image, too few for
        // the 4-byte header.
        EXPECT_FALSE(image->UnwindInfo({0x1000, 0x1010, 0x2FFE}));
    }
}

}  // namespace
}  // namespace brevant
