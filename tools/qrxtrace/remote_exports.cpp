#include "tools/qrxtrace/remote_exports.h"

#include <psapi.h>

#include <cstdint>
#include <vector>

#include "base/pe_image.h"

namespace brevant::crashreport {

namespace {

// A module of the other process, read through the system; its memory may change or vanish
// while it is read, and its headers are not trusted.
class RemoteModuleBytes final : public ImageBytes {
public:
    RemoteModuleBytes(HANDLE process, std::uintptr_t base) : process_(process), base_(base) {}
    bool Read(std::uint64_t position, void* buffer, std::size_t size) const override {
        if (position > UINTPTR_MAX - base_ || size > UINTPTR_MAX - base_ - position) return false;
        SIZE_T read = 0;
        return ReadProcessMemory(process_, reinterpret_cast<const void*>(base_ + position), buffer, size, &read) &&
               read == size;
    }

private:
    HANDLE process_;
    std::uintptr_t base_;
};

std::optional<std::uintptr_t> ExportOfModule(HANDLE process, std::uintptr_t base, const char* name) {
    const RemoteModuleBytes bytes(process, base);
    const auto image = PeImage::Open(bytes, PeLayout::mapped);
    // Only modules of this tool's own width: the export is called as a function of it.
    if (!image || image->Headers().is64Bit != (sizeof(void*) == 8)) return std::nullopt;
    const auto found = image->FindExport(name);
    // A forwarder names a function elsewhere; its address is text, not code.
    if (!found || found->forwarded) return std::nullopt;
    return base + found->address;
}

}  // namespace

std::optional<std::uintptr_t> FindRemoteExport(HANDLE process, const char* name) {
    std::vector<HMODULE> modules(1024);
    DWORD needed = 0;
    if (!EnumProcessModules(process, modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &needed)) {
        return std::nullopt;
    }
    modules.resize(std::min<std::size_t>(modules.size(), needed / sizeof(HMODULE)));
    for (HMODULE module : modules) {
        if (auto address = ExportOfModule(process, reinterpret_cast<std::uintptr_t>(module), name)) return address;
    }
    return std::nullopt;
}

}  // namespace brevant::crashreport
