#!/usr/bin/env python3
"""The demo: a short tour of both halves of Brevant under Wine.

1. The launcher: Brevant.exe on the sample project (sample/) in a demo prefix where a
   stand-in browser is registered as the user's default browser; prints what it launched.
2. The crash reporter: a small program built with it (demo/crash_demo.cpp) fails in a worker
   thread and then on its main thread. A box operator answers each exception box as a person
   would (continue; then show the bug report, then close) and takes pictures of the boxes;
   the demo prints what the boxes offered, where the pictures are, and the report's first
   lines with the path of bugreport.txt."""

import re
import shutil
import sys
import threading
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "e2e"))

from launcher_world import LauncherWorld, c_drive_path  # noqa: E402
from wine_prefix import BUILD, WinePrefix, windows_path  # noqa: E402

BROWSER = r"C:\Program Files\Demo Browser\browser.exe"
DEMO = BUILD / "demo"


def launch_sample_project(prefix):
    world = LauncherWorld(prefix, BUILD / "win64" / "Brevant.exe", BUILD / "win64" / "stand_ins")
    world.work = DEMO
    browser = c_drive_path(prefix, BROWSER)
    browser.parent.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(world.stand_ins / "recorder.exe", browser)
    project = c_drive_path(prefix, r"C:\BrevantSample")
    if project.exists():
        shutil.rmtree(project)
    shutil.copytree(REPO / "sample", project)
    prefix.import_registry([
        r"[HKEY_CLASSES_ROOT\ChromeHTML\shell\open\command]",
        '@="\\"' + BROWSER.replace("\\", "\\\\") + '\\" --single-argument %1"',
        r"[HKEY_CURRENT_USER\Software\Microsoft\Windows\Shell\Associations\UrlAssociations\http\UserChoice]",
        '"ProgId"="ChromeHTML"',
    ])
    print("== The launcher: Brevant.exe opens the sample project's start page")
    for config in ("Brevant.ini", "served.ini"):
        print()
        print(f"$ Brevant.exe /configfile:C:\\BrevantSample\\{config}")
        run = world.run([f"/configfile:C:\\BrevantSample\\{config}"])
        for record in run.records:
            shown = "shown" if record.show_mode == "1" else "hidden"
            print(f"  launched ({shown}): {record.command_line}")
        if not run.records:
            print("  launched nothing")
        print(f"  exit code {run.exit_code}")


def show_crash_reporter(prefix):
    program = BUILD / "win64" / "demo" / "crash_demo.exe"
    report_file = program.parent / "bugreport.txt"
    report_file.unlink(missing_ok=True)
    pictures = {"box": DEMO / "exception_box.png", "details": DEMO / "exception_box_details.png"}
    for picture in pictures.values():
        picture.unlink(missing_ok=True)
    steps = [f"screenshot={windows_path(pictures['box'])}", "continue application",
             "show bug report", f"screenshot={windows_path(pictures['details'])}", "close application"]
    seen = DEMO / "box_operator.out"
    operator = threading.Thread(target=lambda: prefix.run_with_output_file(
        [str(BUILD / "win64" / "stand_ins" / "box_operator.exe")] + steps, seen, timeout=300))
    print()
    print("== The crash reporter: crash_demo.exe fails in a worker thread, then on its main thread")
    print()
    print("$ crash_demo.exe")
    operator.start()
    run = prefix.run_with_output_file([str(program)], DEMO / "crash_demo.out", timeout=300)
    operator.join()
    boxes = seen.read_text(errors="replace").splitlines() if seen.exists() else []
    number = 0
    for line in boxes:
        kind, _, rest = line.partition("|")
        if kind == "box":
            number += 1
            print(f"  exception box {number}: \"{rest}\"")
        elif kind == "button":
            caption, _, state = rest.partition("|")
            print(f"    [{caption}]" + ("" if state == "enabled" else f" ({state})"))
        elif kind == "click":
            print(f"    the demo clicks [{rest}]")
        else:
            print(f"  {line}")
    print(f"  exit code {run.returncode}" + (" (the program was closed from the box)" if run.returncode == 1 else ""))
    for name, picture in pictures.items():
        if picture.exists():
            print(f"  picture of the {'first box' if name == 'box' else 'box showing the report'}: {picture}")
    if report_file.exists():
        print_reports(report_file)
    else:
        print("  no bugreport.txt was written")


def print_reports(report_file):
    """The file's first lines, then each report's exception and the line it happened in."""
    text = report_file.read_bytes().decode("utf-8", errors="replace")
    reports = [part for part in re.split(r"(?m)^(?=date/time)", text) if part.strip()]
    print()
    print(f"The bug report file: {report_file} ({len(reports)} reports); its first lines:")
    for line in text.splitlines()[:8]:
        print(f"  {line}")
    print("  ...")
    for number, report in enumerate(reports, 1):
        fields = dict(re.findall(r"(?m)^(exception class|exception message) *: (.*?)\r?$", report))
        first_section = report.split("\r\n\r\n")[1].splitlines() if "\r\n\r\n" in report else []
        print(f"  report {number}: {fields.get('exception class')}: {fields.get('exception message')}")
        if len(first_section) > 1:
            print(f"    {first_section[0]}")
            print(f"    {first_section[1]}")


def main():
    prefix = WinePrefix("wineprefix-demo")
    print("Preparing the demo Wine prefix (the first time takes a few minutes)...")
    prefix.ensure_created()
    DEMO.mkdir(parents=True, exist_ok=True)
    try:
        launch_sample_project(prefix)
        show_crash_reporter(prefix)
    finally:
        prefix.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
