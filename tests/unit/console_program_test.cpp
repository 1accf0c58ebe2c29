// A program's console subsystem read from its executable's headers, damaged ones included.

#include <gtest/gtest.h>

#include <vector>

#include "crashreport/core/console_program.h"

namespace brevant::crashreport {
namespace {

// Offset of the new header, stored at 0x3C; the optional header starts 24 bytes after its "PE".
constexpr std::size_t kPe = 0x80;

// "MZ", the new header at 0x80, "PE\0\0", an optional header of the given magic and subsystem.
std::vector<std::uint8_t> Headers(std::uint16_t magic, std::uint16_t subsystem) {
    std::vector<std::uint8_t> bytes(0x200, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = kPe;
    bytes[kPe] = 'P';
    bytes[kPe + 1] = 'E';
    // The magic is written little-endian at kPe + 24, and the subsystem 68 bytes further, at kPe +
    // 92 and kPe + 93.
    bytes[kPe + 24] = static_cast<std::uint8_t>(magic);
    bytes[kPe + 25] = static_cast<std::uint8_t>(magic >> 8);
    bytes[kPe + 24 + 68] = static_cast<std::uint8_t>(subsystem);
    bytes[kPe + 24 + 69] = static_cast<std::uint8_t>(subsystem >> 8);
    return bytes;
}

// Each case names a byte image and whether it must read as a console program.
TEST(ConsoleProgram, TheSubsystemOfSoundAndDamagedHeaders) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool console;
    };
    std::vector<Case> cases = {
        {"32-bit console", Headers(0x10B, 3), true},
        {"64-bit console", Headers(0x20B, 3), true},
        {"windows program", Headers(0x10B, 2), false},
        {"subsystem 0x103 is not console", Headers(0x10B, 0x103), false},
        {"unknown optional header", Headers(0x107, 3), false},
        {"empty", {}, false},
    };
    {
        auto bytes = Headers(0x10B, 3);
        bytes[1] = 'X';
        cases.push_back({"no MZ", bytes, false});
    }
    {
        auto bytes = Headers(0x10B, 3);
        bytes[kPe + 1] = 'X';
        cases.push_back({"no PE signature", bytes, false});
    }
    {
        auto bytes = Headers(0x10B, 3);
        bytes.resize(0x3F);
        cases.push_back({"cut off in the DOS header", bytes, false});
    }
    {
        auto bytes = Headers(0x10B, 3);
        // One byte short: the subsystem's high byte is missing, so the read must fail and not run
        // past the end.
        bytes.resize(kPe + 24 + 69);
        cases.push_back({"cut off in the subsystem", bytes, false});
    }
    {
        auto bytes = Headers(0x10B, 3);
        // The image ends exactly at the subsystem's high byte, which is enough.
        bytes.resize(kPe + 24 + 70);
        cases.push_back({"ending right after the subsystem", bytes, true});
    }
    {
        auto bytes = Headers(0x10B, 3);
        // Only the offset's top byte changes, giving 0xFF000080, far past the 0x200 bytes.
        bytes[0x3F] = 0xFF;  // the new header far beyond the bytes
        cases.push_back({"new header past the end", bytes, false});
    }
    {
        auto bytes = Headers(0x10B, 3);
        // The offset becomes 0xFFFFFFF0, 16 below the 32-bit top.
        bytes[0x3C] = 0xF0;
        bytes[0x3D] = 0xFF;
        bytes[0x3E] = 0xFF;
        bytes[0x3F] = 0xFF;  // an offset that wraps around when added to
        cases.push_back({"new header offset near the top", bytes, false});
    }
    for (const Case& c : cases) EXPECT_EQ(HeadersNameConsoleProgram(c.bytes), c.console) << c.name;
}

}  // namespace
}  // namespace brevant::crashreport
