/*
 * Reads named RT_RCDATA resources from a module and turns the settings resource into a block's
 * properties. A resource module registered for a module is searched before the module itself.
 * LoadSettingsResource finds the bytes through FindDataResource and hands them to
 * LoadSettingsBytes. That function parses the bytes with 8-bit text decoded in the system code
 * page, tells the user about an unknown value tag, and then replaces each stored password in place
 * with its deciphered text. The registration map is shared between threads and guarded by its own
 * mutex.
 */
#include "crashreport/settings/win32/settings_resource.h"

#include <windows.h>

#include <map>
#include <mutex>
#include <string>

#include "base/win32/wide_text.h"
#include "crashreport/settings/settings_password.h"
#include "base/win32/reporter_message_box.h"

namespace brevant::crashreport {

namespace {

constexpr std::u16string_view kSettingsResourceName = u"TQUARREX";

// Guards resourceModules for both registration and lookup, so a lookup never sees the map half
// changed.
std::mutex registrationLock;
std::map<ModuleHandle, ModuleHandle> resourceModules;

// Returns an empty span for a null module, or when the resource cannot be found, loaded or locked.
// Otherwise the span points at the data LockResource returns, with the size SizeofResource
// reports.
std::span<const std::uint8_t> ResourceBytes(ModuleHandle module, const std::wstring& name) {
    if (module == nullptr) return {};
    HMODULE handle = static_cast<HMODULE>(module);
    HRSRC found = FindResourceW(handle, name.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
    if (found == nullptr) return {};
    HGLOBAL loaded = LoadResource(handle, found);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr) return {};
    return {static_cast<const std::uint8_t*>(data), SizeofResource(handle, found)};
}

struct StoredPassword {
    std::string_view password, server, account;
};

// Each row names a password property and the server and account properties whose texts go along to
// decipher it. The second and third rows both use HttpServer.
constexpr StoredPassword kStoredPasswords[] = {
    {"SmtpPassword", "SmtpServer", "SmtpAccount"},
    {"HttpPassword", "HttpServer", "HttpAccount"},
    {"BugTrPassword", "HttpServer", "BugTrAccount"},
};

std::u16string BlockText(ModuleSettingsBlock& block, std::string_view name) {
    const SettingsProperty* property = FindBlockProperty(block, name);
    return property != nullptr ? property->vStr : std::u16string();
}

// Holds the block's value lock for the whole pass. A password that is absent, not a string, or
// empty is skipped, so an unset password stays empty.
void DecipherPasswords(ModuleSettingsBlock& block) {
    std::lock_guard guard(block.valuesLock);
    for (const StoredPassword& stored : kStoredPasswords) {
        SettingsProperty* password = FindBlockProperty(block, stored.password);
        if (password == nullptr || password->typ != TPropertyType::ptString || password->vStr.empty()) continue;
        password->vStr =
            DecipherSettingsPassword(password->vStr, BlockText(block, stored.server), BlockText(block, stored.account));
    }
}

}  // namespace

// Calls MultiByteToWideChar twice. The first call, with no buffer, returns the needed length, and
// the second fills a string of exactly that length. Empty input returns at once, because a zero
// size would make the first call fail.
std::u16string DecodeSystemCodePage(std::string_view bytes) {
    if (bytes.empty()) return {};
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), length);
    return FromWide(wide);
}

void RegisterResourceModule(ModuleHandle module, ModuleHandle resourceModule) {
    std::lock_guard guard(registrationLock);
    // A null resource module removes the entry, so later lookups fall back to the module itself.
    // Registering again for the same module replaces the earlier entry.
    if (resourceModule == nullptr) {
        resourceModules.erase(module);
    } else {
        resourceModules[module] = resourceModule;
    }
}

ModuleHandle RegisteredResourceModule(ModuleHandle module) {
    std::lock_guard guard(registrationLock);
    auto found = resourceModules.find(module);
    return found != resourceModules.end() ? found->second : nullptr;
}

std::span<const std::uint8_t> ModuleDataResource(ModuleHandle module, std::u16string_view name) {
    return ResourceBytes(module, ToWide(name));
}

std::span<const std::uint8_t> FindDataResource(ModuleHandle module, std::u16string_view name) {
    const std::wstring wideName = ToWide(name);
    // With no module registered, RegisteredResourceModule gives nullptr, which ResourceBytes turns
    // straight into an empty span. A registered module that lacks this name also gives empty, and
    // either way the module's own resource is returned instead.
    std::span<const std::uint8_t> bytes = ResourceBytes(RegisteredResourceModule(module), wideName);
    return !bytes.empty() ? bytes : ResourceBytes(module, wideName);
}

bool HasSettingsResource(ModuleHandle module) {
    return !FindDataResource(module, kSettingsResourceName).empty();
}

void LoadSettingsResource(ModuleHandle module, ModuleSettingsBlock& block) {
    LoadSettingsBytes(FindDataResource(module, kSettingsResourceName), block);
}

void LoadSettingsBytes(std::span<const std::uint8_t> bytes, ModuleSettingsBlock& block) {
    SettingsStreamResult loaded = ReadSettingsStream(bytes, DecodeSystemCodePage);
    // The tag is read before the result is moved into the block.
    const std::optional<std::uint8_t> unknownTag = loaded.unknownTag;
    AddLoadedProperties(block, std::move(loaded));
    if (unknownTag) ShowReporterMessage(InvalidSettingsResourceMessage(*unknownTag));
    // Deciphering runs after the properties are added, because it looks up passwords, servers and
    // accounts among the block's properties.
    DecipherPasswords(block);
}

}  // namespace brevant::crashreport
