#pragma once
// A fault inside the heap functions can leave a heap's lock taken by the faulting thread. Every
// other thread that allocates then waits for good, the crash reporter's threads and the
// system's functions they call among them: such a fault ends the program at once, as it would
// without the crash reporter, instead of hanging it.

#include <windows.h>

#include <cstdint>

namespace brevant::crashreport {

// Notes where the system's libraries and the C runtime lie; called at start-up, while looking
// them up is still safe.
void NoteHeapCode();

// Whether the address lies in the code of the heap functions' libraries.
bool InHeapCode(std::uintptr_t address);

// Whether another thread can take the locks of the process heap and the C runtime's heap within
// the time (the answer is yes when no thread could be started to try).
bool HeapsFreeForOthers(DWORD waitMs);

}  // namespace brevant::crashreport
