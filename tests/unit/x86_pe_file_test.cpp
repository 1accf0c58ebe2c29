// The decoder's view of a PE file: machine, image base and the sections' bytes as the code
// lies in memory.

#include "x86/pe_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace brevant::x86 {
namespace {

constexpr std::uint32_t kNt = 0x40;
constexpr std::uint32_t kOptional = kNt + 24;

void Put(std::vector<std::uint8_t>& file, std::uint32_t at, std::uint64_t value, int size) {
    for (int index = 0; index < size; ++index) file.at(at + index) = static_cast<std::uint8_t>(value >> (8 * index));
}

// .text at 0x1000 holds 0x10 bytes of code in 0x200 bytes of raw data (file 0x200); .data at
// 0x2000 has no virtual size, so its raw size (0x200, file 0x400) stands for it.
std::vector<std::uint8_t> BuildFile(std::uint16_t machine, bool is64) {
    std::vector<std::uint8_t> file(0x600);
    Put(file, 0, 0x5A4D, 2);
    Put(file, 0x3C, kNt, 4);
    Put(file, kNt, 0x00004550, 4);
    Put(file, kNt + 4, machine, 2);
    Put(file, kNt + 6, 2, 2);
    const std::uint32_t optionalSize = is64 ? 240 : 224;
    Put(file, kNt + 20, optionalSize, 2);
    Put(file, kOptional, is64 ? 0x20B : 0x10B, 2);
    Put(file, kOptional + 16, 0x1008, 4);
    if (is64) {
        Put(file, kOptional + 24, 0x140000000, 8);
    } else {
        Put(file, kOptional + 28, 0x00400000, 4);
    }
    Put(file, kOptional + 56, 0x3000, 4);
    Put(file, kOptional + 60, 0x200, 4);
    Put(file, kOptional + (is64 ? 108 : 92), 16, 4);
    const std::uint32_t table = kOptional + optionalSize;
    const struct {
        std::uint64_t name;
        std::uint32_t virtualSize, rva, offset, characteristics;
    } sections[] = {{0x747865742E, 0x10, 0x1000, 0x200, 0x60000020}, {0x617461642E, 0, 0x2000, 0x400, 0xC0000040}};
    for (int index = 0; index < 2; ++index) {
        const std::uint32_t at = table + 40 * index;
        Put(file, at, sections[index].name, 8);
        Put(file, at + 8, sections[index].virtualSize, 4);
        Put(file, at + 12, sections[index].rva, 4);
        Put(file, at + 16, 0x200, 4);
        Put(file, at + 20, sections[index].offset, 4);
        Put(file, at + 36, sections[index].characteristics, 4);
    }
    for (std::uint32_t at = 0x200; at < 0x600; ++at) file[at] = static_cast<std::uint8_t>(at);
    return file;
}

TEST(PeFileTest, SectionsAsTheCodeLiesInMemory) {
    struct Case {
        std::uint16_t machine;
        bool is64;
        Mode mode;
        std::uint64_t imageBase;
    };
    for (const Case& c : {Case{0x014C, false, Mode::Bits32, 0x00400000}, Case{0x8664, true, Mode::Bits64, 0x140000000}}) {
        SCOPED_TRACE(c.machine);
        const auto file = ParsePeFile(BuildFile(c.machine, c.is64));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->mode, c.mode);
        EXPECT_EQ(file->imageBase, c.imageBase);
        EXPECT_EQ(file->entryPoint, 0x1008u);
        ASSERT_EQ(file->sections.size(), 2u);
        const PeSection& text = file->sections[0];
        EXPECT_EQ(text.name, ".text");
        EXPECT_TRUE(text.Executable());
        // The raw data's padding past the virtual size is no code.
        EXPECT_EQ(text.bytes.size(), 0x10u);
        EXPECT_EQ(text.bytes[1], 0x01);
        const PeSection& data = file->sections[1];
        EXPECT_FALSE(data.Executable());
        EXPECT_EQ(data.virtualSize, 0x200u);
        ASSERT_EQ(data.bytes.size(), 0x200u);
        EXPECT_EQ(data.bytes[0x1FF], 0xFF);  // file offset 0x5FF
        EXPECT_EQ(file->SectionAt(0x21FF), &data);
        EXPECT_EQ(file->SectionAt(0x1010), nullptr);

        const PeImageReader reader(*file);
        std::uint8_t bytes[2] = {};
        EXPECT_TRUE(reader.Read(c.imageBase + 0x100E, bytes, 2));
        EXPECT_EQ(bytes[0], 0x0E);
        EXPECT_EQ(bytes[1], 0x0F);
        EXPECT_FALSE(reader.Read(c.imageBase + 0x100F, bytes, 2));
        EXPECT_FALSE(reader.Read(c.imageBase - 1, bytes, 1));
    }
}

TEST(PeFileTest, OtherMachinesAndCutFilesAreNoPeFile) {
    EXPECT_FALSE(ParsePeFile(BuildFile(0xAA64, true)));
    std::vector<std::uint8_t> cut = BuildFile(0x8664, true);
    cut.resize(0x5FF);  // .data's raw data ends one byte past the end
    EXPECT_FALSE(ParsePeFile(cut));
    cut.resize(0x100);  // within the section table
    EXPECT_FALSE(ParsePeFile(cut));
}

}  // namespace
}  // namespace brevant::x86
