/*
 * Records, in a fixed table guarded by a slim reader/writer lock, where each thread that announces
 * a wait stands. A WaitingThreadNotice takes a free slot for its lifetime and clears it when
 * destroyed. The two lookups copy a matching slot under the shared lock, so a reader never sees a
 * slot that is half written. A zero thread id marks a free slot.
 */
#include "crashreport/core/win32/waiting_threads.h"

#include "base/win32/thread_block.h"

namespace brevant::crashreport {

namespace {

// A fixed table, so that noting a wait needs no heap: a thread that finds it full is stopped
// and read as any other.
struct WaitingSlot {
    DWORD threadId;
    WaitingThread thread;
};
constexpr int kSlots = 128;
WaitingSlot slots[kSlots];
// Counts the waits of the process; because it is pre-incremented, the first wait is 1 and 0 never
// numbers a wait.
std::uint64_t lastWait = 0;
SRWLOCK slotsLock = SRWLOCK_INIT;

WaitingThread CurrentThreadAt(const CONTEXT& here) {
    WaitingThread thread;
#if defined(__x86_64__)
    thread.stackPointer = here.Rsp;
    thread.instructionPointer = here.Rip;
    thread.framePointer = here.Rbp;
#else
    thread.stackPointer = here.Esp;
    thread.instructionPointer = here.Eip;
    thread.framePointer = here.Ebp;
#endif
    // The stack's base comes from the thread's own information block; it is the high end from
    // which the stack grows down.
    thread.stackTop = reinterpret_cast<std::uintptr_t>(CurrentThreadBlock()->StackBase);
    const int priority = GetThreadPriority(GetCurrentThread());
    // A failed query reads as normal priority, 0.
    thread.priority = priority == THREAD_PRIORITY_ERROR_RETURN ? 0 : priority;
    return thread;
}

template <typename Match>
std::optional<WaitingSlot> FindSlot(Match match) {
    std::optional<WaitingSlot> found;
    AcquireSRWLockShared(&slotsLock);
    for (const WaitingSlot& slot : slots) {
        // The first occupied slot in table order that matches is returned.
        if (slot.threadId != 0 && match(slot)) {
            found = slot;
            break;
        }
    }
    ReleaseSRWLockShared(&slotsLock);
    return found;
}

}  // namespace

WaitingThreadNotice::WaitingThreadNotice(const CONTEXT& here) {
    WaitingThread thread = CurrentThreadAt(here);
    AcquireSRWLockExclusive(&slotsLock);
    // When all 128 slots are taken, slot_ stays -1 and the destructor does nothing.
    for (int index = 0; index < kSlots; ++index) {
        if (slots[index].threadId == 0) {
            thread.wait = ++lastWait;
            slots[index] = {GetCurrentThreadId(), thread};
            slot_ = index;
            break;
        }
    }
    ReleaseSRWLockExclusive(&slotsLock);
}

WaitingThreadNotice::~WaitingThreadNotice() {
    if (slot_ < 0) return;
    AcquireSRWLockExclusive(&slotsLock);
    // Clearing the id frees the slot; the next thread that takes it overwrites the other fields.
    slots[slot_].threadId = 0;
    ReleaseSRWLockExclusive(&slotsLock);
}

std::optional<WaitingThread> WaitingThreadById(DWORD threadId) {
    const auto slot = FindSlot([&](const WaitingSlot& each) { return each.threadId == threadId; });
    if (!slot) return std::nullopt;
    return slot->thread;
}

std::optional<std::uint64_t> WaitAtStackPointer(std::uintptr_t stackPointer) {
    // Only an exact match counts, so a thread whose stack pointer differs from the captured one is
    // not found.
    const auto slot = FindSlot([&](const WaitingSlot& each) { return each.thread.stackPointer == stackPointer; });
    if (!slot) return std::nullopt;
    return slot->thread.wait;
}

}  // namespace brevant::crashreport
