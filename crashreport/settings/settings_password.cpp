/*
 * Turns a password into four hexadecimal digits per UTF-16 unit and back. A 64-bit key is hashed
 * from the server and account texts, and that key seeds a keystream of 16-bit masks. Both
 * directions XOR unit i with mask i, so the same server and account restore the original text.
 */
#include "crashreport/settings/settings_password.h"

#include <cstdint>
#include <optional>

namespace brevant::crashreport {

namespace {

// Each enciphered unit takes exactly this many hex digits, which is why a stored length that is
// not a multiple of four cannot be enciphered text.
constexpr std::size_t kDigitsPerUnit = 4;

// FNV-1a over both texts, with a separator unit so that ("ab", "c") and ("a", "bc") differ.
std::uint64_t KeyOf(std::u16string_view server, std::u16string_view account) {
    // The standard 64-bit FNV offset basis; the multiplier below is the FNV prime.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    // Hashes the low byte and then the high byte of each unit, so units that differ only in the
    // high byte give different keys.
    auto mix = [&hash](char16_t unit) {
        for (int shift : {0, 8}) {
            hash ^= (unit >> shift) & 0xFF;
            hash *= 0x100000001b3ull;
        }
    };
    for (char16_t unit : server) mix(unit);
    mix(0);
    for (char16_t unit : account) mix(unit);
    return hash;
}

// Splitmix64: every step gives four 16-bit masks.
class Keystream {
public:
    // The same key always yields the same sequence of masks.
    explicit Keystream(std::uint64_t key) : state_(key) {}

    // A new 64-bit block is made once every four calls, and its 16-bit masks are handed out low
    // bits first.
    char16_t Next() {
        if (available_ == 0) {
            state_ += 0x9e3779b97f4a7c15ull;
            std::uint64_t z = state_;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            block_ = z ^ (z >> 31);
            available_ = 4;
        }
        --available_;
        const auto mask = static_cast<char16_t>(block_ & 0xFFFF);
        block_ >>= 16;
        return mask;
    }

private:
    std::uint64_t state_;
    std::uint64_t block_ = 0;
    int available_ = 0;
};

std::optional<int> HexDigitValue(char16_t digit) {
    if (digit >= u'0' && digit <= u'9') return digit - u'0';
    if (digit >= u'a' && digit <= u'f') return digit - u'a' + 10;
    if (digit >= u'A' && digit <= u'F') return digit - u'A' + 10;
    return std::nullopt;
}

// Accepts upper- and lower-case digits; four digits always fit in 16 bits.
std::optional<char16_t> ParseUnit(std::u16string_view digits) {
    unsigned value = 0;
    for (char16_t digit : digits) {
        std::optional<int> nibble = HexDigitValue(digit);
        if (!nibble) return std::nullopt;
        value = (value << 4) | static_cast<unsigned>(*nibble);
    }
    return static_cast<char16_t>(value);
}

// Writes the most significant nibble first, so 0x00e9 becomes "00e9".
void AppendHexUnit(std::u16string& text, char16_t unit) {
    static const char16_t kDigits[] = u"0123456789abcdef";
    for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(unit >> shift) & 0xF];
}

}  // namespace

std::u16string EncipherSettingsPassword(std::u16string_view plain, std::u16string_view server,
                                        std::u16string_view account) {
    Keystream stream(KeyOf(server, account));
    std::u16string stored;
    stored.reserve(plain.size() * kDigitsPerUnit);
    // An empty password gives an empty stored text.
    for (char16_t unit : plain) AppendHexUnit(stored, static_cast<char16_t>(unit ^ stream.Next()));
    return stored;
}

std::u16string DecipherSettingsPassword(std::u16string_view stored, std::u16string_view server,
                                        std::u16string_view account) {
    // A stored text of 3 units, such as "abc", comes back unchanged.
    if (stored.size() % kDigitsPerUnit != 0) return std::u16string(stored);
    Keystream stream(KeyOf(server, account));
    std::u16string plain;
    plain.reserve(stored.size() / kDigitsPerUnit);
    for (std::size_t at = 0; at < stored.size(); at += kDigitsPerUnit) {
        std::optional<char16_t> unit = ParseUnit(stored.substr(at, kDigitsPerUnit));
        // A single group that is not hex returns the whole stored text unchanged, not a partly
        // deciphered one.
        if (!unit) return std::u16string(stored);
        plain += static_cast<char16_t>(*unit ^ stream.Next());
    }
    return plain;
}

}  // namespace brevant::crashreport
