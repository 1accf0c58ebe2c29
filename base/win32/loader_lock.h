#pragma once
// Whether the system's loader lock is taken: while it is, a new thread cannot start and a
// library cannot load, so the crash reporter does its work on the spot or leaves it out.

#include <windows.h>

namespace brevant {

// Whether this or another thread holds the loader lock (or the environment lock), waiting up
// to limit ms for it to be let go.
bool LoaderLockHeld(DWORD limitMs);
// Whether this very thread holds one of them: then no other thread can do work for it that
// needs them.
bool LoaderLockHeldHere();
// How long the user-facing steps (dialogs, mail, the send thread) wait for the loader lock.
inline constexpr DWORD kLoaderLockWaitMs = 250;

}  // namespace brevant
