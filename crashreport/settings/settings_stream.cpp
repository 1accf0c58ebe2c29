/*
 * Checks a settings block against the fixed header and then reads name and value records into
 * SettingsProperty entries until an empty name, damaged data or an unknown tag ends the list. What
 * was read before the stop is kept, and an unknown tag is kept so that
 * InvalidSettingsResourceMessage can name it.
 */
#include "crashreport/settings/settings_stream.h"

#include <string_view>

#include "base/utf16_text.h"

namespace brevant::crashreport {

namespace {

// The explicit length takes exactly the header bytes: 4 for "TPF0", then a length byte and 8
// letters, then a length byte and 7 letters, 21 in all.
constexpr std::string_view kSettingsHeader("TPF0\x08TQuarrex\x07Quarrex", kSettingsHeaderSize);

// Each stream value kind maps to one property type, and only the matching value field is set.
SettingsProperty ToSettingsProperty(std::string name, const StreamValue& value) {
    SettingsProperty property;
    property.name = std::move(name);
    switch (value.kind) {
        case StreamValue::Kind::Integer:
            property.typ = TPropertyType::ptInteger;
            property.vInt = value.integer;
            break;
        case StreamValue::Kind::Boolean:
            property.typ = TPropertyType::ptBoolean;
            property.vBool = value.boolean;
            break;
        case StreamValue::Kind::Text:
            property.typ = TPropertyType::ptString;
            property.vStr = value.text;
            break;
    }
    return property;
}

}  // namespace

// A block shorter than the header, or one with a different header, yields an empty result with
// headerMatched false.
SettingsStreamResult ReadSettingsStream(std::span<const std::uint8_t> bytes, AnsiDecoder decodeAnsi) {
    SettingsStreamResult result;
    if (bytes.size() < kSettingsHeaderSize ||
        std::string_view(reinterpret_cast<const char*>(bytes.data()), kSettingsHeaderSize) != kSettingsHeader) {
        return result;
    }
    result.headerMatched = true;

    // The reader starts after the header, so its offsets count from the first property record.
    PropertyStreamReader reader(bytes.subspan(kSettingsHeaderSize), decodeAnsi);
    std::string name;
    // An empty name closes the list; a name cut short by the end of the data also stops the loop.
    while (reader.ReadShortString(name) && !name.empty()) {
        std::uint8_t tag = 0;
        StreamValue value;
        if (!reader.ReadByte(tag)) break;
        const ValueReadResult read = reader.ReadValue(tag, value);
        // The tag is recorded only in this case; truncation stops reading without one.
        if (read == ValueReadResult::UnknownTag) {
            result.unknownTag = tag;
            break;
        }
        if (read == ValueReadResult::Truncated) break;
        result.properties.push_back(ToSettingsProperty(std::move(name), value));
    }
    return result;
}

// Tags below 16 get a single digit, so 10 gives "a" and 0x1c gives "1c".
std::u16string InvalidSettingsResourceMessage(std::uint8_t tag) {
    static const char16_t digits[] = u"0123456789abcdef";
    std::u16string hex;
    if (tag >= 16) hex += digits[tag >> 4];
    hex += digits[tag & 15];
    return u"Internal error: Invalid settings resource ($" + hex + u").";
}

}  // namespace brevant::crashreport
