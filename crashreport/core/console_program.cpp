/*
 * Reads the subsystem field from a byte span holding an executable's PE headers, rejecting any
 * header whose fields would lie outside the span.
 */
#include "crashreport/core/console_program.h"

#include "base/little_endian.h"

namespace brevant::crashreport {

namespace {

constexpr std::size_t kNewHeaderOffsetField = 0x3C;
constexpr std::size_t kOptionalHeaderOffset = 24;  // past "PE\0\0" and the file header
constexpr std::size_t kSubsystemOffset = 68;       // the same in 32- and 64-bit optional headers

}  // namespace

bool HeadersNameConsoleProgram(std::span<const std::uint8_t> headers) {
    if (headers.size() < kNewHeaderOffsetField + 4 || headers[0] != 'M' || headers[1] != 'Z') return false;
    const std::size_t pe = ReadU32(&headers[kNewHeaderOffsetField]);
    const std::size_t optional = pe + kOptionalHeaderOffset;
    // This subtracts from the size instead of adding to the offset, so a huge offset cannot wrap
    // around. With the PE offset at 0x80, at least 0x80 + 94 bytes are needed.
    if (pe > headers.size() || headers.size() - pe < kOptionalHeaderOffset + kSubsystemOffset + 2) return false;
    if (ReadU32(&headers[pe]) != 0x00004550) return false;  // "PE\0\0"
    const std::uint16_t magic = ReadU16(&headers[optional]);
    if (magic != 0x10B && magic != 0x20B) return false;
    return ReadU16(&headers[optional + kSubsystemOffset]) == kConsoleSubsystem;
}

}  // namespace brevant::crashreport
