#!/usr/bin/env python3
"""Checks that the source tree keeps the rooms of layers.txt.

Every #include "..." of the rooms' sources and every target_link_libraries of their CMake
files must stay within the room or reach a room that layers.txt lets it use. The portable
part of a room (anything outside a win32/ folder) may include no win32/ folder and no
Windows header. Folders not named in layers.txt (tests, bench, cmake, resources) may use
every room and are not checked.

    scripts/check_layers.py [ROOT]

Prints one line per breach, "file:line: what", and exits with 1 when there is any.
"""
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cpp")
WINDOWS_HEADERS = re.compile(
    r"\s*#\s*include\s*<(windows|winnt|winbase|winuser|wingdi|psapi|tlhelp32|commctrl|commdlg|shlobj|"
    r"shellapi|mapi|winternl|ntdef|dbghelp|objbase|intrin)\.h>",
    re.IGNORECASE,
)
LOCAL_INCLUDE = re.compile(r'\s*#\s*include\s*"([^"]+)"')


class Layers:
    """The rooms in their order, what each may use, and the folders that are all Win32 edge."""

    def __init__(self, path):
        self.order = []
        self.allowed = {}
        self.edge_folders = []
        self.errors = []
        for number, raw in enumerate(open(path, encoding="utf-8"), 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            if line.startswith("edge "):
                self.edge_folders.append(line.split(None, 1)[1].strip().rstrip("/"))
                continue
            room, _, uses = line.partition(":")
            room = room.strip().rstrip("/")
            uses = uses.split()
            for used in uses:
                if used not in self.allowed:
                    self.errors.append(f"{path}:{number}: '{room}' uses '{used}', which is not a room below it")
            if room in self.allowed:
                self.errors.append(f"{path}:{number}: '{room}' is named twice")
            self.order.append(room)
            self.allowed[room] = set(uses)

    def room_of(self, relative_path):
        """The most specific room holding the path, or None for unchecked folders."""
        best = None
        for room in self.order:
            if relative_path == room or relative_path.startswith(room + "/"):
                if best is None or len(room) > len(best):
                    best = room
        return best

    def is_edge(self, relative_path):
        parts = relative_path.split("/")
        if "win32" in parts[:-1]:
            return True
        return any(relative_path.startswith(folder + "/") for folder in self.edge_folders)

    def may_use(self, room, used):
        return used == room or used in self.allowed[room]


def source_files(root, layers):
    for room in layers.order:
        top = os.path.join(root, room)
        if not os.path.isdir(top):
            continue
        for folder, subfolders, files in os.walk(top):
            subfolders.sort()
            for name in sorted(files):
                path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                if layers.room_of(path) == room:
                    yield path


def check_includes(root, layers, path):
    room = layers.room_of(path)
    edge = layers.is_edge(path)
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, 1):
            if not edge and WINDOWS_HEADERS.match(line):
                yield f"{path}:{number}: portable code of '{room}' includes a Windows header"
                continue
            match = LOCAL_INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            used = layers.room_of(target)
            if used is None:
                if not os.path.exists(os.path.join(root, os.path.dirname(path), target)):
                    yield f"{path}:{number}: includes '{target}', which is in no room"
                continue
            if not layers.may_use(room, used):
                yield f"{path}:{number}: '{room}' may not include '{target}' of '{used}'"
            elif not edge and layers.is_edge(target):
                yield f"{path}:{number}: portable code of '{room}' includes the Win32 edge '{target}'"


def cmake_calls(text, command):
    """(line number, argument words) of every call of the CMake command, DEFER'd ones included."""
    for match in re.finditer(r"\b" + command + r"\s*\(", text):
        depth, end = 1, match.end()
        while end < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[end], 0)
            end += 1
        body = re.sub(r"#[^\n]*", "", text[match.end() : end - 1])
        yield text.count("\n", 0, match.start()) + 1, body.split()


def cmake_targets(root, layers):
    """Each target made in a room's CMake files, with the room and whether it is Win32 edge."""
    targets = {}
    for path in source_files(root, layers):
        if not path.endswith("CMakeLists.txt"):
            continue
        text = open(os.path.join(root, path), encoding="utf-8").read()
        for command in ("add_library", "add_executable"):
            for _, words in cmake_calls(text, command):
                if words:
                    targets[words[0]] = layers.room_of(path)
    return targets


def check_links(root, layers, targets):
    keywords = {"PUBLIC", "PRIVATE", "INTERFACE"}
    for path in source_files(root, layers):
        if not path.endswith("CMakeLists.txt"):
            continue
        text = open(os.path.join(root, path), encoding="utf-8").read()
        for number, words in cmake_calls(text, "target_link_libraries"):
            if not words or words[0] not in targets:
                continue
            room = targets[words[0]]
            for dependency in words[1:]:
                if dependency in keywords or dependency not in targets:
                    continue
                used = targets[dependency]
                if not layers.may_use(room, used):
                    yield f"{path}:{number}: '{words[0]}' of '{room}' may not link '{dependency}' of '{used}'"


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    layers = Layers(os.path.join(root, "layers.txt"))
    breaches = list(layers.errors)
    for path in source_files(root, layers):
        if path.endswith(SOURCE_SUFFIXES):
            breaches.extend(check_includes(root, layers, path))
    breaches.extend(check_links(root, layers, cmake_targets(root, layers)))
    for breach in breaches:
        print(breach)
    rooms = len(layers.order)
    if breaches:
        print(f"check_layers: {len(breaches)} breaches of the {rooms} rooms in layers.txt")
        return 1
    print(f"check_layers: the {rooms} rooms of layers.txt are kept")
    return 0


if __name__ == "__main__":
    sys.exit(main())
