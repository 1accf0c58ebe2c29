"""The crash reporter in the i686 build, in the WoW64 prefix, where 32-bit processes may run
under qemu user emulation.

Under qemu every scenario of the 64-bit variant runs, with one difference in what is
reported: the emulator raises its own exceptions for some hardware faults, as it does in a
plain i686 program. A null store or a stack probe's fault arrives as an illegal instruction
(C000001D), an integer division by zero as an invalid floating point operation; the crash
reporter reports what arrived, and the program's own filter sees the same code.

Under qemu before 8 (where scripts/install-dependencies.sh could not set up a newer one) only
a narrow set runs: each process start takes over a minute there, and what follows a hardware
fault in the crash reporter's handling breaks the emulator (a fault inside a handler ends the
process, ten threads faulting at once stand still, a faulting plug-in, a stack overflow of the
main thread and ended paused threads end with "qemu: uncaught target signal 11", the C hosts'
main-thread fault stands still). The exhausted heap runs under neither: once the scenario has
taken the 32-bit address space, Wine's emulated side cannot load libgcc_s to end a thread
("libgcc_s.so.1 must be installed for pthread_exit to work"), and the process ends."""

import re
import unittest

import test_crash_reporter as every_way
from wine_prefix import i386_emulator_is_old, i386_is_emulated

EMULATED = i386_is_emulated()
OLD_EMULATOR = i386_emulator_is_old()

ILLEGAL_INSTRUCTION = ("EExternalException", re.escape("External exception C000001D."), "c000001d")
RAISED = {
    "EAccessViolation": ILLEGAL_INSTRUCTION,
    "EDivByZero": ("EInvalidOp", re.escape("Invalid floating point operation."), "c0000090"),
} if EMULATED else {}
# Overflows through frames of 4 KB or more fault in the stack probe, which the emulator raises as
# an illegal instruction too; smaller frames overflow as on a processor.
PROBED_OVERFLOWS = ("stack-overflow", "runtime-calls-overflow", "large-frames-overflow", "worker-stack-overflow",
                    "worker-large-frames-overflow")


def as_raised(row):
    """A scenario row (name, class, message, ...) with what this processor raises."""
    instead = ILLEGAL_INSTRUCTION if EMULATED and row[0] in PROBED_OVERFLOWS else RAISED.get(row[1])
    return (row[0],) + instead[:2] + tuple(row[3:]) if instead else row


class CrashReporter32Test(every_way.CrashReporterTest):
    bits = 32
    raised_instead = RAISED
    fatal_scenarios = [as_raised(row) for row in every_way.FATAL_SCENARIOS]
    worker_scenarios = [as_raised(row) for row in every_way.WORKER_SCENARIOS]
    exit_scenarios = [as_raised(row) for row in every_way.CrashReporterTest.exit_scenarios]
    batch_scenarios = every_way.CrashReporterTest.batch_scenarios
    if not EMULATED:
        batch_scenarios += ("exhausted-heap",)
    if OLD_EMULATOR:
        fatal_scenarios = [row for row in fatal_scenarios if row[0] in ("main-keys", "abort")]
        worker_scenarios = [row for row in worker_scenarios
                            if row[0] in ("worker-throw", "beginthreadex", "std-thread", "run-time-create-thread",
                                          "worker-stack-overflow", "worker-small-frames-overflow",
                                          "worker-large-frames-overflow", "small-stack-overflow")]
        exit_scenarios = [row for row in exit_scenarios if row[0] == "atexit-throw"]
        batch_scenarios = ("images", "worker-eabort", "filtered", "throwing-handler", "hidden", "named-worker",
                           "sync-pumping", "sync-blocked", "calibration", "loader-lock")
        separate_runs = ("freeze", "restart")

    def test_an_exception_on_an_exhausted_heap_is_handled_and_the_program_goes_on(self):
        if EMULATED:
            self.skipTest("with the 32-bit address space taken, the emulated side cannot end a thread")
        lines = self.scenario_lines(self.batch, "exhausted-heap")
        exceptions = every_way.parse_log(lines)[0]
        self.assertEqual(len(exceptions), 1, lines)
        self.assertEqual((exceptions[0]["class"], exceptions[0]["message"]),
                         ("length_error", "failed on an exhausted heap."))
        self.assertEqual(exceptions[0].actions, [every_way.CONTINUE] + every_way.SAVED)
        self.assertIn("heap given back|was exhausted=1", lines)
        self.assertIn("thread ended|exitCode=ffffffff", lines)


if __name__ == "__main__":
    unittest.main()
