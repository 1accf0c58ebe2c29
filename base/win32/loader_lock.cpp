#include "base/win32/loader_lock.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "base/win32/own_memory.h"

namespace brevant {

namespace {

// Whether the loader lock or the environment lock (both kept in the process environment
// block) is owned by the thread "owner" says yes to.
template <typename Owner>
bool LockOwnedBy(Owner owner) {
    const std::uint8_t* peb = nullptr;
#if defined(__x86_64__)
    __asm__("movq %%gs:0x60, %0" : "=r"(peb));
    const std::size_t loaderLockAt = 0x110, environmentLockAt = 0x38;
#else
    __asm__("movl %%fs:0x30, %0" : "=r"(peb));
    const std::size_t loaderLockAt = 0xA0, environmentLockAt = 0x1C;
#endif
    for (std::size_t at : {loaderLockAt, environmentLockAt}) {
        const auto* lock = *reinterpret_cast<RTL_CRITICAL_SECTION* const*>(peb + at);
        if (!IsReadable(lock, sizeof(*lock)) || lock->OwningThread == nullptr) continue;
        if (owner(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(lock->OwningThread)))) return true;
    }
    return false;
}

}  // namespace

bool LoaderLockHeld(DWORD limitMs) {
    for (DWORD waited = 0;; waited += 10) {
        if (!LockOwnedBy([](DWORD) { return true; })) return false;
        if (waited >= limitMs) return true;
        Sleep(10);
    }
}

bool LoaderLockHeldHere() {
    const DWORD self = GetCurrentThreadId();
    return LockOwnedBy([self](DWORD owner) { return owner == self; });
}

}  // namespace brevant
