#!/usr/bin/env python3
"""The time from a fault in a program with 20 threads to the exception box on screen, against
the time from the same fault to a plain MessageBoxW from the program's own unhandled-exception
filter, under wine64 on the test display, interleaved (target: at most 1.5)."""

import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))

from wine_prefix import BUILD, WinePrefix  # noqa: E402

ROUNDS = 7
TARGET = 1.5


def time_to_window(prefix, program, output):
    completed = prefix.run_with_output_file([str(program)], output, timeout=120)
    text = output.read_text(errors="replace").split()
    if completed.returncode != 0 or not text:
        raise SystemExit(f"benchmark: {program.name} ended with {completed.returncode} and printed {text}")
    return float(text[0])


def main():
    bench = BUILD / "win64" / "bench"
    programs = {"box": bench / "box_latency.exe", "message box": bench / "message_box_latency.exe"}
    prefix = WinePrefix()
    prefix.ensure_created()
    prefix.keep_warm()
    output = BUILD / "box_latency.out"
    times = {name: [] for name in programs}
    try:
        for program in programs.values():
            time_to_window(prefix, program, output)  # the first start loads what the later ones share
        for _ in range(ROUNDS):
            for name, program in programs.items():
                times[name].append(time_to_window(prefix, program, output))
    finally:
        prefix.stop()
    box, plain = statistics.median(times["box"]), statistics.median(times["message box"])
    ratio = box / plain
    print(f"fault to window on screen, median of {ROUNDS} runs: exception box {box:.1f} ms, "
          f"plain message box {plain:.1f} ms")
    print(f"ratio {ratio:.2f} ({'within' if ratio <= TARGET else 'above'} target of {TARGET})")


if __name__ == "__main__":
    main()
