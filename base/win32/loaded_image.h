#pragma once
// A module loaded in this process, read as a mapped PE image.

#include <windows.h>

#include <cstdint>

#include "base/pe_image.h"

namespace brevant {

// Reads of a loaded module's image. The readable extent is taken once, when made: the regions
// of the module's mapping that are readable without a break from its start. Reads beyond it
// fail; reads within it are plain copies, cheap enough for a walk over every import.
class LoadedImageBytes final : public ImageBytes {
public:
    explicit LoadedImageBytes(HMODULE module);
    bool Read(std::uint64_t position, void* buffer, std::size_t size) const override;
    std::uintptr_t Base() const { return base_; }

private:
    std::uintptr_t base_;
    std::size_t readable_ = 0;
};

}  // namespace brevant
