#pragma once
// The running thread's information block (stack bounds, thread-local slots), read from the
// segment register that points at it. NtCurrentTeb reads the same slot, but GCC 12 takes its
// inlined read for an out-of-bounds array access and warns wherever it is used.

#include <windows.h>

namespace brevant {

inline const NT_TIB* CurrentThreadBlock() {
    const NT_TIB* self;
#ifdef _WIN64
    __asm__("movq %%gs:0x30, %0" : "=r"(self));
#else
    __asm__("movl %%fs:0x18, %0" : "=r"(self));
#endif
    return self;
}

}  // namespace brevant
