"""Checks that no function of the crash reporter registers an exit handler while the program runs.

A function-local static with a destructor registers that destructor (atexit) at its first use.
When that first use comes while the program ends, the registration waits for the C runtime's
exit lock, which the thread running the program's exit handlers holds: a fault there would
never be reported. And a static first used after the program's own exit handlers were
registered is destroyed before they run, so handling a fault in one of them would use a
destroyed object. Objects the handling reaches are therefore made once and never destroyed.

Static initialisers (run at start-up, before the program's code) may register exit handlers.

    scripts/check_exit_registrations.py [BUILD_DIR...]   (default: build/win64 build/win32)

Prints one line per offending function and exits with 1 when there is any.
"""
import re
import subprocess
import sys
from pathlib import Path

OBJDUMP = {"win64": "x86_64-w64-mingw32-objdump", "win32": "i686-w64-mingw32-objdump"}
# The rooms of the crash reporter and what they build on.
LIBRARIES = ("libbrevant_crashreport_*.a", "libbrevant_symbols*.a", "libbrevant_base*.a", "libbrevant_x86*.a",
             "interception.cpp.obj")
FUNCTION = re.compile(r"^[0-9a-f]+ <(.+)>:$")
REGISTRATION = re.compile(r"\s_{0,2}(atexit|_onexit|__cxa_atexit)$")
STATIC_INITIALISER = re.compile(r"_GLOBAL__sub_I|__static_initialization_and_destruction")


def registering_functions(objdump, library):
    listing = subprocess.run([objdump, "-dr", "-C", str(library)], capture_output=True, text=True, check=True)
    function, found = None, set()
    for line in listing.stdout.splitlines():
        start = FUNCTION.match(line)
        if start:
            function = start.group(1)
        elif function and REGISTRATION.search(line) and not STATIC_INITIALISER.search(function):
            found.add(function)
    return found


def main(build_dirs):
    breaches, checked = [], 0
    for build in map(Path, build_dirs):
        objdump = OBJDUMP.get(build.name)
        if objdump is None or not build.is_dir():
            continue
        for pattern in LIBRARIES:
            for library in sorted(build.rglob(pattern)):
                if "tests" in library.relative_to(build).parts:
                    continue
                checked += 1
                breaches += [f"{library}: {name}" for name in sorted(registering_functions(objdump, library))]
    for breach in breaches:
        print(f"{breach}: registers an exit handler at run time")
    if checked == 0:
        print("check_exit_registrations: no libraries found (build first)")
        return 1
    print(f"check_exit_registrations: {checked} libraries, {len(breaches)} run-time exit registrations")
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:] or ["build/win64", "build/win32"]))
