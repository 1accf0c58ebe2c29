#!/usr/bin/python3
"""Saving a report into a full bugreport.txt against a plain append: runs
bench/report_file_benchmark.exe under wine64 on a folder of its own and prints what it printed."""

import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))

from wine_prefix import BUILD, WinePrefix, windows_path  # noqa: E402


def main():
    prefix = WinePrefix()
    prefix.ensure_created()
    try:
        with tempfile.TemporaryDirectory(dir=BUILD) as folder:
            completed = prefix.run([str(BUILD / "win64" / "bench" / "report_file_benchmark.exe"), windows_path(folder)],
                                   timeout=300)
    finally:
        prefix.stop()
    print(completed.stdout.decode(errors="replace"), end="")
    if completed.returncode != 0:
        raise SystemExit(f"report_file_benchmark ended with {completed.returncode}")


if __name__ == "__main__":
    main()
