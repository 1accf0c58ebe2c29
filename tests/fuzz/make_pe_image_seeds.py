#!/usr/bin/env python3
"""Writes the seeds of the pe_image fuzzer that carry tables, built here byte by byte.

    python3 tests/fuzz/make_pe_image_seeds.py

A small DLL of each width with exports (by name, by ordinal only, a forwarder and a gap in the
address table) and imports of two modules (by name and by ordinal); the x86-64 one also has an
exception directory whose unwind data has codes, a handler and a chained entry. Each is written
as a file and as the loader maps it, where the import address table holds bound addresses. The
first byte of a seed picks the layout: 0 file, 1 mapped. executable_headers and
executable_headers_mapped (the headers of a 64-bit executable) stay as they are."""

import struct
from pathlib import Path

CORPUS = Path(__file__).resolve().parent / "corpus" / "pe_image"

NT = 0x40
HEADERS_SIZE = 0x200
TEXT_RVA, TEXT_FILE = 0x1000, 0x200
RDATA_RVA, RDATA_FILE = 0x2000, 0x400
TEXT_SIZE, RDATA_SIZE = 0x200, 0x400
IMAGE_SIZE = 0x3000

EXPORTS = 0x2000
IMPORTS = 0x2100
PDATA = 0x2200
XDATA = 0x2240
BOUND_BASE = 0x7FF0_0000


class Image:
    """The image as mapped; the file is cut from it section by section."""

    def __init__(self):
        self.mapped = bytearray(IMAGE_SIZE)

    def put(self, rva, data):
        self.mapped[rva:rva + len(data)] = data

    def u16(self, rva, value):
        self.put(rva, struct.pack("<H", value))

    def u32(self, rva, value):
        self.put(rva, struct.pack("<I", value))

    def u64(self, rva, value):
        self.put(rva, struct.pack("<Q", value))

    def text(self, rva, value):
        self.put(rva, value.encode() + b"\0")
        return rva + len(value) + 1

    def file(self):
        data = bytearray(RDATA_FILE + RDATA_SIZE)
        data[:HEADERS_SIZE] = self.mapped[:HEADERS_SIZE]
        data[TEXT_FILE:TEXT_FILE + TEXT_SIZE] = self.mapped[TEXT_RVA:TEXT_RVA + TEXT_SIZE]
        data[RDATA_FILE:RDATA_FILE + RDATA_SIZE] = self.mapped[RDATA_RVA:RDATA_RVA + RDATA_SIZE]
        return bytes(data)


def headers(image, is64, directories):
    image.put(0, b"MZ")
    image.u32(0x3C, NT)
    image.put(NT, b"PE\0\0")
    image.u16(NT + 4, 0x8664 if is64 else 0x014C)
    image.u16(NT + 6, 2)  # sections
    image.u32(NT + 8, 0x65A1B2C3)
    optional_size = 240 if is64 else 224
    image.u16(NT + 20, optional_size)
    image.u16(NT + 22, 0x2022 if is64 else 0x2102)  # a DLL
    optional = NT + 24
    image.u16(optional, 0x20B if is64 else 0x10B)
    image.u32(optional + 4, TEXT_SIZE)  # size of code
    image.u32(optional + 8, RDATA_SIZE)  # size of initialized data
    image.u32(optional + 16, TEXT_RVA)  # entry point
    image.u32(optional + 20, TEXT_RVA)  # base of code
    if is64:
        image.u64(optional + 24, 0x1_8000_0000)
    else:
        image.u32(optional + 24, RDATA_RVA)  # base of data
        image.u32(optional + 28, 0x1000_0000)
    image.u32(optional + 32, 0x1000)  # section alignment
    image.u32(optional + 36, 0x200)  # file alignment
    image.u16(optional + 40, 6)
    image.u16(optional + 48, 6)
    image.u32(optional + 56, IMAGE_SIZE)
    image.u32(optional + 60, HEADERS_SIZE)
    image.u16(optional + 68, 2)  # windows GUI
    fixed = 112 if is64 else 96
    image.u32(optional + fixed - 4, 16)
    for index, (rva, size) in directories.items():
        image.u32(optional + fixed + 8 * index, rva)
        image.u32(optional + fixed + 8 * index + 4, size)
    table = optional + optional_size
    for at, (name, rva, size, file_offset, flags) in enumerate(
            [(b".text", TEXT_RVA, TEXT_SIZE, TEXT_FILE, 0x6000_0020),
             (b".rdata", RDATA_RVA, RDATA_SIZE, RDATA_FILE, 0x4000_0040)]):
        entry = table + 40 * at
        image.put(entry, name.ljust(8, b"\0"))
        image.u32(entry + 8, size)  # virtual size
        image.u32(entry + 12, rva)
        image.u32(entry + 16, size)  # raw size
        image.u32(entry + 20, file_offset)
        image.u32(entry + 36, flags)


def code(image, is64):
    if is64:
        # 0x1000 sub rsp,0x18 / add rsp,0x18 / ret; 0x1010 push rbp / mov rbp,rsp / pop rbp / ret
        image.put(0x1000, bytes.fromhex("4883ec18" "4883c418" "c3"))
        image.put(0x1010, bytes.fromhex("55" "4889e5" "5d" "c3"))
    else:
        image.put(0x1000, bytes.fromhex("55" "89e5" "5d" "c3"))
        image.put(0x1010, bytes.fromhex("31c0" "c20400"))
    image.put(0x1020, bytes.fromhex("c3"))
    image.put(0x1030, bytes.fromhex("c3"))


def exports(image):
    """Ordinals 5 Start, 6 Helper, 7 none, 8 Forwarded (to KERNEL32.ExitProcess), 9 by ordinal only."""
    functions, names, ordinals = EXPORTS + 40, EXPORTS + 60, EXPORTS + 72
    at = image.text(EXPORTS + 80, "sample.dll")
    image.u32(EXPORTS + 12, EXPORTS + 80)
    image.u32(EXPORTS + 16, 5)  # ordinal base
    image.u32(EXPORTS + 20, 5)
    image.u32(EXPORTS + 24, 3)
    image.u32(EXPORTS + 28, functions)
    image.u32(EXPORTS + 32, names)
    image.u32(EXPORTS + 36, ordinals)
    forwarder = at
    at = image.text(at, "KERNEL32.ExitProcess")
    for index, rva in enumerate([0x1000, 0x1010, 0, forwarder, 0x1020]):
        image.u32(functions + 4 * index, rva)
    for index, (name, ordinal) in enumerate([("Forwarded", 3), ("Helper", 1), ("Start", 0)]):
        image.u32(names + 4 * index, at)
        image.u16(ordinals + 2 * index, ordinal)
        at = image.text(at, name)
    assert at <= IMPORTS
    return EXPORTS, at - EXPORTS


def imports(image, is64, bound):
    """KERNEL32.dll: ExitProcess, GetLastError by name; USER32.dll: ordinal 42, MessageBoxW."""
    slot = 8 if is64 else 4
    ordinal_flag = 1 << 63 if is64 else 1 << 31
    modules = [("KERNEL32.dll", [("ExitProcess", 0x120), ("GetLastError", 0x1F0)]),
               ("USER32.dll", [(42, 0), ("MessageBoxW", 0x28B)])]
    at = IMPORTS + 20 * (len(modules) + 1)
    for index, (module, entries) in enumerate(modules):
        at = (at + 7) & ~7
        lookup, address = at, at + slot * (len(entries) + 1)
        at = address + slot * (len(entries) + 1)
        descriptor = IMPORTS + 20 * index
        image.u32(descriptor, lookup)
        image.u32(descriptor + 12, at)
        image.u32(descriptor + 16, address)
        at = image.text(at, module)
        for number, (name, hint) in enumerate(entries):
            if isinstance(name, int):
                value = ordinal_flag | name
            else:
                at += at % 2
                value = at
                image.u16(at, hint)
                at = image.text(at + 2, name)
            put = image.u64 if is64 else image.u32
            put(lookup + slot * number, value)
            put(address + slot * number, BOUND_BASE + 0x10 * (4 * index + number) if bound else value)
    assert at <= PDATA
    return IMPORTS, 20 * (len(modules) + 1)


def unwind(image):
    """Three functions: a small stack allocation, a frame with a handler, and a chained tail."""
    functions = [(0x1000, 0x1010, XDATA), (0x1010, 0x1020, XDATA + 0x10), (0x1020, 0x1030, XDATA + 0x30)]
    for index, entry in enumerate(functions):
        image.put(PDATA + 12 * index, struct.pack("<III", *entry))
    # version 1; prolog 4 bytes; one code: at 4, allocate 3*8+8 bytes
    image.put(XDATA, bytes([0x01, 4, 1, 0]) + bytes([4, 0x32, 0, 0]))
    # version 1 with an exception handler; frame register rbp; at 4 set the frame, at 1 push rbp
    image.put(XDATA + 0x10, bytes([0x01 | 1 << 3, 4, 2, 0x05]) + bytes([4, 0x03, 1, 0x50]))
    image.u32(XDATA + 0x18, 0x1030)  # handler
    image.u32(XDATA + 0x1C, 0xC0DE)  # its data
    # version 1, chained to the first function, no codes of its own
    image.put(XDATA + 0x30, bytes([0x01 | 4 << 3, 0, 0, 0]) + struct.pack("<III", *functions[0]))
    return PDATA, 12 * len(functions)


def build(is64, bound):
    image = Image()
    code(image, is64)
    directories = {0: exports(image), 1: imports(image, is64, bound)}
    if is64:
        directories[3] = unwind(image)
    headers(image, is64, directories)
    return image


def main():
    for is64, name in [(True, "dll64_tables"), (False, "dll32_tables")]:
        (CORPUS / name).write_bytes(b"\0" + build(is64, bound=False).file())
        (CORPUS / (name + "_mapped")).write_bytes(b"\1" + bytes(build(is64, bound=True).mapped))


if __name__ == "__main__":
    main()
