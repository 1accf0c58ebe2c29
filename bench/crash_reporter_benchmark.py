#!/usr/bin/env python3
"""The crash reporter's costs under wine64, each against a baseline in the same run:

- start-up of Brevant.exe with the crash reporter active against the same program with it
  inactive (its settings block is not valid), interleaved (target: at most 1.10);
- a throw and catch of an Exception through 20 frames with the crash reporter against a program
  without it
  (target: at most 1.25);
- the time from a fault in a worker thread to the first exception handler's call, median
  (target: under 5 ms);
- fifty threads faulting at once, each handled to the end (report complete and saved), against
  one thread in the same process (target: all fifty within 2 s);
- a fault in a program of twenty-one threads handled to the end (the report complete with all
  its sections, and saved) against Wine's automatic debugger writing its backtrace of the same
  program built without the crash reporter (winedbg --auto): each as the run's time beyond the
  same program's run without the fault (target: at most 0.2)."""

import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))

from launcher_world import LauncherWorld  # noqa: E402
from wine_timing import timed_run  # noqa: E402
from wine_prefix import BUILD, WinePrefix  # noqa: E402

ROUNDS = 25
THROW_ROUNDS = 25
FAULT_ROUNDS = 7
AE_DEBUG = r"[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\AeDebug]"


def verdict(ratio, target):
    return f"{ratio:.2f} ({'within' if ratio <= target else 'above'} target of {target})"


def wall_time(prefix, arguments):
    started = time.perf_counter()
    completed = prefix.run(arguments, timeout=120)
    return time.perf_counter() - started, completed


def fault_costs(prefix, program):
    """The median time a fault adds to a run of the program (seconds), and what the runs with
    the fault printed."""
    faulted, quiet, outputs = [], [], []
    for _ in range(FAULT_ROUNDS):
        elapsed, completed = wall_time(prefix, [str(program)])
        faulted.append(elapsed)
        outputs.append(completed.stdout.decode(errors="replace"))
        quiet.append(wall_time(prefix, [str(program), "quiet"])[0])
    return statistics.median(faulted) - statistics.median(quiet), outputs


def compare_with_winedbg(prefix, bench):
    """Wine's automatic debugger is switched on for these runs only: the test prefix names none,
    so that no failing test program ever starts one."""
    with_reporter, outputs = fault_costs(prefix, bench / "fault_report_with_reporter.exe")
    inside = statistics.median(float(line.split("=")[1]) for output in outputs for line in output.split()
                               if line.startswith("ms="))
    prefix.import_registry([AE_DEBUG, '"Debugger"="winedbg --auto %ld %ld"', '"Auto"="1"'])
    try:
        with_winedbg, outputs = fault_costs(prefix, bench / "fault_report_without_reporter.exe")
    finally:
        prefix.import_registry([AE_DEBUG, '"Debugger"=""', '"Auto"="0"'])
    if not all("Backtrace:" in output for output in outputs):
        raise SystemExit("benchmark: winedbg wrote no backtrace")
    return (f"a fault among 21 threads handled to the end, median of {FAULT_ROUNDS} runs beyond a run without "
          f"it: crash reporter {with_reporter * 1000:.0f} ms (inside the program {inside:.0f} ms from the fault "
          f"to the report saved), winedbg's backtrace {with_winedbg * 1000:.0f} ms; ratio "
          f"{verdict(with_reporter / with_winedbg, 0.2)}")


def main():
    bench = BUILD / "win64" / "bench"
    world = LauncherWorld(WinePrefix(), BUILD / "win64" / "Brevant.exe", BUILD / "win64" / "stand_ins", "bench64")
    world.install()
    world.set_registry(browsers=())
    directory, windows = world.case_directory("reporter_bench")
    (directory / "missing.ini").write_text("[Paths]\r\nBrowser=3\r\nURL=localhost:8000\r\n")
    starts = {
        "active": [str(world.brevant_exe), f"/configfile:{windows}\\missing.ini"],
        "inactive": [str(bench / "Brevant_reporter_inactive.exe"), f"/configfile:{windows}\\missing.ini"],
    }
    throws = {"with": [str(bench / "throw_with_reporter.exe")], "without": [str(bench / "throw_without_reporter.exe")]}
    try:
        for arguments in list(starts.values()) + list(throws.values()):
            timed_run(world.prefix, arguments)
        start_times = {name: [] for name in starts}
        throw_times = {name: [] for name in throws}
        for _ in range(ROUNDS):
            for name, arguments in starts.items():
                start_times[name].append(timed_run(world.prefix, arguments)[0])
        for _ in range(THROW_ROUNDS):
            for name, arguments in throws.items():
                throw_times[name].append(float(timed_run(world.prefix, arguments)[1].split()[0]))
        _, latency_output = timed_run(world.prefix, [str(bench / "fault_latency.exe")])
        _, burst_output = timed_run(world.prefix, [str(bench / "fault_burst.exe"), "50"])
        against_winedbg = compare_with_winedbg(world.prefix, bench)
    finally:
        world.prefix.stop()
    start = {name: statistics.median(values) for name, values in start_times.items()}
    fastest_start = {name: min(values) for name, values in start_times.items()}
    print(f"start-up, median of {ROUNDS} runs: crash reporter active {start['active'] * 1000:.1f} ms, inactive "
          f"{start['inactive'] * 1000:.1f} ms; ratio {verdict(start['active'] / start['inactive'], 1.10)}; "
          f"fastest {fastest_start['active'] * 1000:.1f} and {fastest_start['inactive'] * 1000:.1f} ms")
    # This machine's speed changes from moment to moment (by half, whatever the program), so
    # each throw run reports its fastest batch of throws and the fastest run of each program
    # stands for it; the medians are printed for the record.
    throw = {name: min(values) for name, values in throw_times.items()}
    middle = {name: statistics.median(values) for name, values in throw_times.items()}
    print(f"20000 throws of an Exception through 20 frames, fastest of {THROW_ROUNDS} runs: "
          f"with the crash reporter {throw['with']:.1f} ms, without {throw['without']:.1f} ms; ratio "
          f"{verdict(throw['with'] / throw['without'], 1.25)}; medians {middle['with']:.1f} and "
          f"{middle['without']:.1f} ms")
    latencies = [float(line) for line in latency_output.split()]
    median = statistics.median(latencies)
    print(f"fault in a worker thread to the first handler: median {median:.2f} ms over {len(latencies)} faults "
          f"({'under' if median < 5 else 'not under'} the target of 5 ms)")
    bursts = dict(line.replace("threads=", "").split(" ms=") for line in burst_output.split("\n") if line)
    one, fifty = float(bursts["1"]), float(bursts["50"])
    print(f"50 threads faulting at once, all handled: {fifty:.0f} ms ({'within' if fifty <= 2000 else 'above'} "
          f"the target of 2000 ms); one thread {one:.0f} ms, so {fifty / 50:.0f} ms per report, "
          f"{fifty / (50 * one):.2f} x one thread's time")
    print(against_winedbg)
    return 0


if __name__ == "__main__":
    sys.exit(main())
