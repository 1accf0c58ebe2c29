"""The crash reporter in the i686 build, in the WoW64 prefix, where 32-bit processes may run
under qemu user emulation. Each start is slow there, so the continuable failures share one
process and only a few fatal ways get a process of their own: a throw of the main thread while
keys arrive for its windows, abort, and a restart (two processes by nature).

What the emulation cannot carry, as seen here under qemu-i386 (a plain i686 program's null
store arrives as an illegal instruction, C000001D, in the main thread and in a worker, and its
own filter runs; what follows a hardware fault in the crash reporter's handling is what breaks):
- a fault inside a handler on the handling thread: the process ends with exit code 0 right
  after the main phase, nothing more is logged;
- ten threads faulting at once: "wine client error: ... Bad file descriptor", then the process
  stands still;
- an exception caught and reported on the handling thread while a worker's failure is handled:
  now and then (in two of the last six runs of this tier) "wine client error: ... write: Bad
  file descriptor" and "qemu: uncaught target signal 11" as the worker ends beside the late
  report, and the batch process is gone with every scenario after it;
- a faulting report plug-in: "qemu: uncaught target signal 11 (Segmentation fault)";
- the C hosts' main-thread fault: the process stands still;
- pausing threads at their message calls: they are held, but the emulator fails with a
  segmentation fault once the held threads are ended;
- filling the whole 32-bit address space for the exhausted heap takes many minutes;
- a stack overflow of the main thread: "qemu: uncaught target signal 11 (Segmentation fault)".
Those run where 32-bit programs run on the processor itself (the exhausted heap) or in the
64-bit variant (the rest), as do the hardware faults themselves."""

import re
import unittest

import test_crash_reporter as every_way
from wine_prefix import i386_is_emulated

EMULATED = i386_is_emulated()

# Under qemu the stack probe's fault in a frame of 4 KB or more arrives as an illegal instruction, as in a
# plain i686 program (C000001D with 12 KB of the worker's stack left): the crash reporter hands
# it on as the overflow it is, and its report names what the emulator raised.
PROBE_FAULT = ("EExternalException", re.escape("External exception C000001D."))


def worker_row(row):
    probing = row[0] in ("worker-stack-overflow", "worker-large-frames-overflow")
    return (row[0],) + PROBE_FAULT if EMULATED and probing else row


CPP_WORKER_SCENARIOS = [worker_row(row) for row in every_way.WORKER_SCENARIOS
                        if row[0] in ("worker-throw", "beginthreadex", "std-thread", "run-time-create-thread",
                                      "worker-stack-overflow", "worker-small-frames-overflow",
                                      "worker-large-frames-overflow", "small-stack-overflow")]


class CrashReporter32Test(every_way.CrashReporterTest):
    bits = 32
    # The keys scenario is a main-thread throw as well, with the keys besides.
    fatal_scenarios = [row for row in every_way.FATAL_SCENARIOS if row[0] in ("main-keys", "abort")]
    worker_scenarios = CPP_WORKER_SCENARIOS
    batch_scenarios = ("images", "worker-eabort", "filtered", "throwing-handler", "hidden", "named-worker",
                       "sync-pumping", "sync-blocked", "calibration", "loader-lock")
    if not EMULATED:
        batch_scenarios += ("caught-on-handling-thread", "exhausted-heap")
    exit_scenarios = [row for row in every_way.CrashReporterTest.exit_scenarios if row[0] == "atexit-throw"]
    separate_runs = ("freeze", "restart")

    def test_an_exception_on_an_exhausted_heap_is_handled_and_the_program_goes_on(self):
        if EMULATED:
            self.skipTest("filling the 32-bit address space takes many minutes under the emulation")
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
