// The decoder's headers come before <windows.h>, whose "far" macro would empty their field name.
#include "crashreport/stack/call_test.h"

#include "crashreport/stack/win32/unwound_frames.h"

#include <cstddef>

#include "base/win32/own_memory.h"

namespace brevant::crashreport {

namespace {

// Deeper stacks than this are cut (the slots anchor the walk, which scans every slot anyway);
// ordinary recursion fills a stack of megabytes with tens of thousands of frames.
constexpr int kMaxFrames = 1 << 17;

}  // namespace

#ifdef _WIN64
namespace {

// Registers that point into the stack, moved by the distance between the stack and the copy
// the unwinding reads.
void MoveStackRegisters(CONTEXT& frame, std::uintptr_t low, std::uintptr_t high, std::intptr_t distance) {
    for (DWORD64* value : {&frame.Rsp, &frame.Rbp, &frame.Rbx, &frame.Rsi, &frame.Rdi, &frame.R12, &frame.R13,
                           &frame.R14, &frame.R15}) {
        if (*value >= low && *value <= high) *value += distance;
    }
}

// A function that addresses its frame through a frame register is unwound from that register:
// its value must lie in the stack, between the frame's stack pointer and the top. (A context
// whose frames are gone may hold anything there, and the unwinding reads where it points.)
static_assert(offsetof(CONTEXT, R15) - offsetof(CONTEXT, Rax) == 15 * sizeof(DWORD64));

bool FrameRegisterInStack(const CONTEXT& frame, DWORD64 imageBase, const RUNTIME_FUNCTION& function,
                          std::uintptr_t top) {
    const auto* info = reinterpret_cast<const std::uint8_t*>(imageBase + function.UnwindData);
    const unsigned frameRegister = info[3] & 0x0F;
    if (frameRegister == 0) return true;
    const DWORD64 value = (&frame.Rax)[frameRegister];  // the registers in their encoding's order
    return value >= frame.Rsp && value < top;
}

// How many registers a leaf function may have pushed before its return address.
constexpr int kLeafPushes = 4;

// Whether the value is an address right after a call, in code with unwind information.
bool IsReturnIntoUnwindableCode(DWORD64 value) {
    DWORD64 imageBase = 0;
    if (value < 8 || !RtlLookupFunctionEntry(value, &imageBase, nullptr)) return false;
    const auto* code = reinterpret_cast<const std::uint8_t*>(value);
    if (!IsReadable(code - 8, 8)) return false;
    std::uint8_t before[9] = {};
    for (int k = 1; k <= 8; ++k) before[k] = code[-k];
    return LooksLikeCallBefore(before);
}

// The return slot of a leaf function, which only the innermost frame can be: at the stack
// pointer, or a few slots above it when the function pushed registers first (as the stack
// probe ___chkstk_ms does, where a stack overflow is often met).
template <typename Read>
std::uintptr_t LeafReturnSlot(std::uintptr_t rsp, std::uintptr_t top, Read at) {
    for (int pushed = 0; pushed < kLeafPushes; ++pushed) {
        const std::uintptr_t slot = rsp + pushed * sizeof(void*);
        if (slot + sizeof(void*) > top) break;
        if (IsReturnIntoUnwindableCode(at(slot))) return slot;
    }
    return rsp;
}

// Unwinds frame by frame over the stack bytes at `distance` from the stack's own addresses (0:
// the live stack) and records the return slots at or above bottom.
std::vector<std::uintptr_t> UnwindSlots(const CONTEXT& context, std::uintptr_t bottom, std::uintptr_t top,
                                        std::intptr_t distance) {
    std::vector<std::uintptr_t> slots;
    const std::uintptr_t low = context.Rsp;
    CONTEXT frame = context;
    for (int depth = 0; depth < kMaxFrames; ++depth) {
        const std::uintptr_t rsp = frame.Rsp;
        // Every read of the unwinding lies at or above the frame's stack pointer, inside the
        // stack; frames below the walked range are unwound through but not recorded.
        // The innermost frame may stand at address 0 (a call through a null pointer); the
        // return address into its caller lies at the stack pointer.
        if ((frame.Rip == 0 && depth > 0) || rsp < low || rsp + sizeof(void*) > top) break;
        auto at = [distance](std::uintptr_t address) { return *reinterpret_cast<const DWORD64*>(address + distance); };
        DWORD64 imageBase = 0;
        PRUNTIME_FUNCTION function = frame.Rip ? RtlLookupFunctionEntry(frame.Rip, &imageBase, nullptr) : nullptr;
        if (function && !FrameRegisterInStack(frame, imageBase, *function, top)) break;
        if (function) {
            void* handlerData = nullptr;
            DWORD64 establisher = 0;
            MoveStackRegisters(frame, low, top, distance);
            RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, frame.Rip, function, &frame, &handlerData, &establisher,
                             nullptr);
            MoveStackRegisters(frame, low + distance, top + distance, -distance);
        } else if (depth == 0) {
            // Further out, code without unwind information ends the chain.
            const std::uintptr_t slot = LeafReturnSlot(rsp, top, at);
            frame.Rip = at(slot);
            frame.Rsp = slot + sizeof(void*);
        } else {
            break;
        }
        if (frame.Rsp <= rsp || frame.Rsp > top) break;
        const std::uintptr_t slot = frame.Rsp - sizeof(void*);
        if (frame.Rip == 0 || at(slot) != frame.Rip) break;
        if (slot >= bottom) slots.push_back(slot);
    }
    return slots;
}

}  // namespace
#endif

std::vector<std::uintptr_t> UnwoundReturnSlots(const CONTEXT& context, std::uintptr_t bottom, std::uintptr_t top) {
#ifdef _WIN64
    // The unwinding reads the stack from the context's stack pointer up to the top: that must
    // be one committed region, or the context does not belong to this stack.
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQuery(reinterpret_cast<const void*>(context.Rsp), &region, sizeof(region)) != sizeof(region) ||
        region.State != MEM_COMMIT || (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) ||
        reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize < top)
        return {};
    return UnwindSlots(context, bottom, top, 0);
#else
    (void)context;
    (void)bottom;
    (void)top;
    return {};
#endif
}

std::vector<std::uintptr_t> UnwoundReturnSlotsOfCopy(const CONTEXT& context, std::uintptr_t top, const void* copy) {
#ifdef _WIN64
    if (copy == nullptr || top <= context.Rsp) return {};
    return UnwindSlots(context, context.Rsp, top,
                       reinterpret_cast<std::intptr_t>(copy) - static_cast<std::intptr_t>(context.Rsp));
#else
    (void)context;
    (void)top;
    (void)copy;
    return {};
#endif
}

}  // namespace brevant::crashreport
