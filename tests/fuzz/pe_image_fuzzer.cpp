// libFuzzer target for the PE image reader. The first byte chooses the layout the rest is read
// in: as a file or as a mapped image. Whatever opens must answer every question without
// faulting or looping.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/pe_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const brevant::SpanImageBytes bytes(std::span<const std::uint8_t>(data + 1, size - 1));
    const auto layout = data[0] % 2 == 0 ? brevant::PeLayout::file : brevant::PeLayout::mapped;
    const auto image = brevant::PeImage::Open(bytes, layout);
    if (!image) return 0;

    for (const brevant::PeSectionHeader& section : image->Sections()) {
        const brevant::PeSectionHeader* found = image->SectionAt(section.address);
        if (section.virtualSize != 0 && found == nullptr) __builtin_trap();
    }
    (void)image->TextAt(image->Headers().entryPoint);

    // Overlapping sections may make one range read differently from its parts, so the answers
    // by name and ordinal are asked for but not compared with the listing.
    for (const brevant::PeExport& entry : image->Exports()) {
        (void)image->FindExport(entry.ordinal);
        if (!entry.name.empty()) (void)image->FindExport(entry.name);
    }
    (void)image->FindExport("DllMain");
    (void)image->Imports();

    for (std::uint32_t rva : {image->Headers().entryPoint, image->Headers().baseOfCode}) {
        auto function = image->FindRuntimeFunction(rva);
        if (function && (rva < function->begin || rva >= function->end)) __builtin_trap();
        // A chain of unwind data may loop in a damaged image; callers cap it as here.
        for (int depth = 0; function && depth < 32; ++depth) {
            const auto info = image->UnwindInfo(*function);
            if (!info) break;
            function = info->chained;
        }
    }
    return 0;
}
