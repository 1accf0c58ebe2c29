/*
 * Implements the settings host of the running process. Settings blocks go to and from the shared
 * settings buffer. Version texts are read from the module's own memory through a pointer stored at
 * an offset from the module base. Placeholders are expanded against the machine's environment, and
 * form definitions are copied out of RT_RCDATA resources. Memory is read through ReadOwnMemory,
 * and a failed read ends in nullopt.
 */
#include "crashreport/settings/win32/win32_settings_host.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "base/win32/own_memory.h"
#include "base/win32/wide_text.h"
#include "crashreport/settings/crash_settings.h"
#include "crashreport/settings/win32/settings_resource.h"
#include "crashreport/settings/win32/shared_settings_buffer.h"
#include "crashreport/report/win32/win32_placeholder_environment.h"

namespace brevant::crashreport {

namespace {

// A version text longer than this is taken for garbage.
constexpr std::size_t kVersionTextLimit = 4096;

// Region by region, so that a text ending just before unreadable memory is still found.
std::optional<std::string> ReadTerminatedText(std::uintptr_t address) {
    // Each pass reads no more than the readable bytes at the address and no more than the room
    // left under the limit. A zero-length chunk, a failed read, or reaching the limit without a
    // terminator all give nullopt. Example: with 10 readable bytes and the terminator 12 bytes on,
    // the first pass appends 10 bytes and the second finds the terminator at index 2, returning 12
    // characters.
    std::string text;
    while (text.size() < kVersionTextLimit) {
        const std::size_t chunkSize = std::min(ReadableBytesFrom(address), kVersionTextLimit - text.size());
        // Sized to the limit, because chunkSize never exceeds it.
        char chunk[kVersionTextLimit];
        if (chunkSize == 0 || !ReadOwnMemory(address, chunk, chunkSize)) return std::nullopt;
        const void* end = std::memchr(chunk, '\0', chunkSize);
        if (end != nullptr) return text.append(chunk, static_cast<const char*>(end) - chunk);
        text.append(chunk, chunkSize);
        address += chunkSize;
    }
    return std::nullopt;
}

std::u16string FormResourceName(std::u16string_view formName) {
    std::u16string name = u"TQX";
    // Upper-cases only ASCII a to z, by subtracting 32, and keeps every other unit as it is.
    // Example: "Main" becomes "TQXMAIN".
    for (char16_t unit : formName) name += (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - 32) : unit;
    return name;
}

// The version text a module's settings name ("VersionVar"); empty when they name none.
std::u16string SettingsVersionText(ModuleHandle module) {
    // Builds the module's settings through the process host each time it is called.
    return CrashSettings::Create(ProcessSettingsHost(), module)->VersionVar();
}

}  // namespace

ModuleSettingsBlock* Win32SettingsHost::AcquireModuleSettings(ModuleHandle module) {
    return crashreport::AcquireModuleSettings(module);
}

void Win32SettingsHost::ReleaseModuleSettings(ModuleSettingsBlock* block) {
    crashreport::ReleaseModuleSettings(block);
}

void Win32SettingsHost::ReloadModuleSettings(ModuleSettingsBlock& block) {
    crashreport::ReloadModuleSettings(block);
}

std::optional<std::u16string> Win32SettingsHost::ReadVersionText(ModuleHandle module, std::int32_t offset) {
    std::uintptr_t textAddress = 0;
    // The module base plus the offset is the address of a pointer. That pointer is read as a whole
    // word and gives the address of the text.
    const std::uintptr_t pointerAddress = reinterpret_cast<std::uintptr_t>(module) + offset;
    if (!ReadOwnMemory(pointerAddress, &textAddress, sizeof textAddress)) return std::nullopt;
    std::optional<std::string> text = ReadTerminatedText(textAddress);
    if (!text) return std::nullopt;
    return DecodeSystemCodePage(*text);
}

std::u16string Win32SettingsHost::ExpandPlaceholders(ModuleHandle module, std::u16string_view text,
                                                     const ExceptionPlaceholderTexts& exception) {
    Win32PlaceholderEnvironment environment(SettingsVersionText);
    std::u16string expanded(text);
    const std::optional<std::u16string_view> message =
        exception.exceptionMessage ? std::optional<std::u16string_view>(*exception.exceptionMessage) : std::nullopt;
    crashreport::ExpandPlaceholders(environment, module, expanded, exception.exceptionClass, exception.errorDetails,
                                    exception.bugReport, message);
    return expanded;
}

std::vector<std::vector<std::uint8_t>> Win32SettingsHost::FormResources(ModuleHandle module,
                                                                        const std::vector<std::u16string>& formNames) {
    // The resource module serves all the forms only when it holds the first form's definition.
    // Otherwise every form comes from the module itself, so one call never mixes definitions from
    // both modules.
    ModuleHandle source = module;
    const ModuleHandle resourceModule = RegisteredResourceModule(module);
    if (resourceModule != nullptr && !formNames.empty() &&
        !ModuleDataResource(resourceModule, FormResourceName(formNames.front())).empty()) {
        source = resourceModule;
    }
    std::vector<std::vector<std::uint8_t>> definitions;
    for (const std::u16string& form : formNames) {
        const std::span<const std::uint8_t> bytes = ModuleDataResource(source, FormResourceName(form));
        // A missing resource still adds an empty definition, so the result has one entry per name,
        // in the same order as the names.
        definitions.emplace_back(bytes.begin(), bytes.end());
    }
    return definitions;
}

Win32SettingsHost& ProcessSettingsHost() {
    // A function-local static, created on the first call; C++ makes that creation thread-safe.
    static Win32SettingsHost host;
    return host;
}

}  // namespace brevant::crashreport
