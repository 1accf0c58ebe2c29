#pragma once
// The crash reporter's images are bitmap resources of the module whose settings are used: the
// prefix "QRX" and the image's name. Each is a 40-byte info header and n × n 32-bit pixels
// (rows bottom-up, alpha in the fourth byte): 16 for the button images, 32 for the box icon and
// the send progress window's icon.

#include <array>
#include <string>
#include <string_view>

namespace brevant::crashreport {

inline constexpr std::u16string_view kImageResourcePrefix = u"QRX";

// Indexed by the box's buttons (send, save, print, show, continue, restart, close), then the
// image of a continue button that cannot continue and the box icon.
inline constexpr std::array<std::u16string_view, 9> kBoxImageNames = {
    u"send", u"save", u"print", u"show", u"continue", u"restart", u"close", u"cantContinue", u"big"};
inline constexpr int kCantContinueImage = 7;
inline constexpr int kBoxIconImage = 8;

inline constexpr std::u16string_view kSendProgressImageName = u"sendBig";

inline constexpr int kButtonImageSide = 16;
inline constexpr int kIconImageSide = 32;

inline std::u16string ImageResourceName(std::u16string_view imageName) {
    return std::u16string(kImageResourcePrefix) + std::u16string(imageName);
}

}  // namespace brevant::crashreport
