/*
 * Measures once how far a loaded module's mapping can be read from its base. Reads inside that
 * extent are plain memory copies, and reads beyond it fail.
 */
#include "base/win32/loaded_image.h"

#include <cstring>

#include "base/win32/own_memory.h"

namespace brevant {

LoadedImageBytes::LoadedImageBytes(HMODULE module) : base_(reinterpret_cast<std::uintptr_t>(module)) {
    if (base_ == 0) return;
    for (;;) {
        MEMORY_BASIC_INFORMATION region{};
        const std::uintptr_t at = base_ + readable_;
        if (at < base_ ||
            VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof region) != sizeof region ||
            reinterpret_cast<std::uintptr_t>(region.AllocationBase) != base_ || region.Type != MEM_IMAGE ||
            !IsReadableState(region.State, region.Protect))
            break;
        const std::size_t end = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize - base_;
        // A region ending no further than the extent already counted stops the walk instead of
        // looping on it.
        if (end <= readable_) break;
        readable_ = end;
    }
}

bool LoadedImageBytes::Read(std::uint64_t position, void* buffer, std::size_t size) const {
    // Comparing size with readable_ minus position cannot overflow: with readable_ 0x1000,
    // position 0xFF0 and size 0x20, the read fails.
    if (position > readable_ || size > readable_ - position) return false;
    if (size != 0) std::memcpy(buffer, reinterpret_cast<const void*>(base_ + position), size);
    return true;
}

}  // namespace brevant
