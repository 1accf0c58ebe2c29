#pragma once
// Threads that wait, blocked, for the handling of their own exception: where they stand is
// known, so the reports made meanwhile read it from here instead of stopping and querying each
// such thread (under Wine every stop and query is a round trip through the server), and may
// keep one walk of such a thread's stack for as long as it waits.

#include <windows.h>

#include <cstdint>
#include <optional>

namespace brevant::crashreport {

struct WaitingThread {
    std::uintptr_t stackPointer = 0;
    std::uintptr_t instructionPointer = 0;
    std::uintptr_t framePointer = 0;
    std::uintptr_t stackTop = 0;  // the stack's base, where it begins
    int priority = 0;
    std::uint64_t wait = 0;  // this wait's number, never given to another wait of the process
};

// While alive, the calling thread is known to stand at `here`, captured (RtlCaptureContext) in
// the function that then waits: its frame and those above it stay as they are, while the wait's
// own frames below it come and go. The thread must do nothing but wait meanwhile.
class WaitingThreadNotice {
public:
    explicit WaitingThreadNotice(const CONTEXT& here);
    ~WaitingThreadNotice();
    WaitingThreadNotice(const WaitingThreadNotice&) = delete;
    WaitingThreadNotice& operator=(const WaitingThreadNotice&) = delete;

private:
    int slot_ = -1;
};

// The thread while it stands in such a wait; none for any other thread.
std::optional<WaitingThread> WaitingThreadById(DWORD threadId);

// The wait whose thread stands with its stack pointer here; none when no such wait goes on.
std::optional<std::uint64_t> WaitAtStackPointer(std::uintptr_t stackPointer);

}  // namespace brevant::crashreport
