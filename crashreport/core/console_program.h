#pragma once
// Whether a program is a console program: the subsystem its executable's headers name. The
// headers are checked against their size, so damaged or cut off ones read as "not console".

#include <cstdint>
#include <span>

namespace brevant::crashreport {

inline constexpr std::uint16_t kConsoleSubsystem = 3;  // IMAGE_SUBSYSTEM_WINDOWS_CUI

// The headers from the image's first byte ("MZ").
bool HeadersNameConsoleProgram(std::span<const std::uint8_t> headers);

}  // namespace brevant::crashreport
