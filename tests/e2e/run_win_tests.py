#!/usr/bin/env python3
"""Runs the Win32 edge tests (build/winBITS/tests/win_tests.exe) in the project's Wine prefix
and ends with the count line. The 32-bit build runs in the same (WoW64) prefix.

The test program's output is watched while it runs: a test that shows no end for STALL_LIMIT
seconds is ended with the program, counted as failed with its name, and the tests after it
run in a new start. Under 32-bit emulation a test that stalled gets one more run of its own;
only its second outcome counts, and the stall is reported."""

import os
import re
import signal
import subprocess
import sys
import time
from pathlib import Path

from wine_prefix import BUILD, WinePrefix, i386_emulator_is_old, i386_is_emulated

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "harness"))
from tier_counts import count_line  # noqa: E402

# No test takes more than a few minutes, even under emulation.
STALL_LIMIT = 600

# What cannot run where qemu emulates the 32-bit processor: a walk of a thread from the
# registers it noted before its wait finds no frames of the host, and the recording mail
# client's MAPI call never returns. Left out and counted as skipped.
NOT_UNDER_EMULATION = (
    "StackWalkTest.WalksAThreadFromTheRegistersItNotedBeforeItsWaitAndForgetsThemAfterwards",
    "MapiDelivery.TheMailClientGetsRecipientsTextsAndAttachments",
    "MapiDelivery.WithoutSilenceOrAddressTheComposeWindowIsAskedForAndCancellingCounts",
)
# Under qemu before 8 a thread waiting in the system never takes a stop either.
NOT_UNDER_OLD_EMULATION = NOT_UNDER_EMULATION + ("StackWalkTest.WalksAThreadBlockedInAWait",)

OUTCOME = re.compile(r"^\[ +(RUN|OK|FAILED|SKIPPED) +\] ([\w/.]+)(?:,| \(| *$)")


def left_out(bits):
    if bits != 32 or not i386_is_emulated():
        return ()
    return NOT_UNDER_OLD_EMULATION if i386_emulator_is_old() else NOT_UNDER_EMULATION


class Outcomes:
    """What the streamed GoogleTest lines say: each test's last outcome, and the test that
    started last without an end."""

    def __init__(self):
        self.result = {}
        self.running = None

    def read(self, text):
        for line in text.splitlines():
            match = OUTCOME.match(line.rstrip("\r"))
            if not match:
                continue
            state, name = match.groups()
            if state == "RUN":
                self.running = name
            else:
                self.result[name] = state
                if self.running == name:
                    self.running = None

    def counts(self):
        states = list(self.result.values())
        return states.count("OK"), states.count("FAILED"), states.count("SKIPPED")


def run_until_stall(prefix, program, test_filter, log_path):
    """Runs the program with a GoogleTest filter; (its output, exit code or None when it was
    ended after a stall)."""
    arguments = [prefix.loader, program, "--gtest_color=no", "--gtest_filter=" + test_filter]
    with open(log_path, "wb") as log:
        process = subprocess.Popen(arguments, env=prefix.env, stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, start_new_session=True)
        size, last_change = 0, time.monotonic()
        while process.poll() is None:
            time.sleep(2)
            now_size = log_path.stat().st_size
            if now_size != size:
                size, last_change = now_size, time.monotonic()
            elif time.monotonic() - last_change > STALL_LIMIT:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
                return log_path.read_text(errors="replace"), None
    return log_path.read_text(errors="replace"), process.returncode


def run_win_tests(prefix, bits):
    """Runs the tests in a prefix that is already set up; (passed, failed, skipped)."""
    program = str(BUILD / f"win{bits}" / "tests" / "win_tests.exe")
    log_path = BUILD / f"win_tests{bits}.log"
    leaving_out = left_out(bits)
    if leaving_out:
        print("left out under qemu user emulation: " + ", ".join(leaving_out))
    outcomes = Outcomes()
    retried = set()
    problems = 0
    test_filter = "-" + ":".join(leaving_out)
    while True:
        output, exit_code = run_until_stall(prefix, program, test_filter, log_path)
        print(output, end="", flush=True)
        outcomes.read(output)
        broken = outcomes.running
        if broken is not None:
            # The program stalled or ended inside a test: that test failed.
            outcomes.result[broken] = "FAILED"
            outcomes.running = None
            how = f"showed no end for {STALL_LIMIT} s" if exit_code is None else f"ended the program ({exit_code})"
            print(f"{broken} {how}", flush=True)
            if exit_code is None and bits == 32 and i386_is_emulated() and broken not in retried:
                retried.add(broken)
                print(f"{broken} runs once more on its own: a stall under emulation can be the emulator's")
                test_filter = broken
                continue
        elif exit_code is None:
            print(f"win_tests.exe stood still for {STALL_LIMIT} s outside a test and was ended")
            problems += 1
        elif exit_code != 0 and outcomes.counts()[1] == 0:
            print(f"win_tests.exe ended with exit code {exit_code}")
            problems += 1
        # Whatever has not run yet runs in a new start; the end when nothing is left.
        done = sorted(set(leaving_out) | set(outcomes.result))
        if broken is None and not test_filter.startswith("-"):
            test_filter = "-" + ":".join(done)  # back from a test's second run
            continue
        if broken is None:
            break
        test_filter = "-" + ":".join(done)
    (BUILD / f"win_tests{bits}-outcomes.log").write_text(
        "".join(f"{state}\t{name}\n" for name, state in sorted(outcomes.result.items())))
    passed, failed, skipped = outcomes.counts()
    return passed, failed + problems, skipped + len(leaving_out)


def main(bits):
    prefix = WinePrefix()
    prefix.ensure_created()
    prefix.keep_warm()
    try:
        passed, failed, skipped = run_win_tests(prefix, bits)
    finally:
        prefix.stop()
    print(count_line(passed, failed, skipped))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main(int(sys.argv[1]) if len(sys.argv) > 1 else 64))
