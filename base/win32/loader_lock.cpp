#include "base/win32/loader_lock.h"

#include <cstddef>
#include <cstdint>

#include "base/win32/own_memory.h"

namespace brevant {

bool LoaderLockHeld(DWORD limitMs) {
    // The process environment block, and in it the loader lock and the environment lock.
    const std::uint8_t* peb = nullptr;
#if defined(__x86_64__)
    __asm__("movq %%gs:0x60, %0" : "=r"(peb));
    const std::size_t loaderLockAt = 0x110, environmentLockAt = 0x38;
#else
    __asm__("movl %%fs:0x30, %0" : "=r"(peb));
    const std::size_t loaderLockAt = 0xA0, environmentLockAt = 0x1C;
#endif
    auto owned = [&](std::size_t at) {
        const auto* lock = *reinterpret_cast<RTL_CRITICAL_SECTION* const*>(peb + at);
        return IsReadable(lock, sizeof(*lock)) && lock->OwningThread != nullptr;
    };
    for (DWORD waited = 0;; waited += 10) {
        if (!owned(loaderLockAt) && !owned(environmentLockAt)) return false;
        if (waited >= limitMs) return true;
        Sleep(10);
    }
}

}  // namespace brevant
