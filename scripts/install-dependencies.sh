#!/bin/sh
# Installs everything the build and the test tiers need on Debian (bookworm or later), as root.
# Safe to run again: packages already present are left alone, and nothing is printed then.
#
# Two steps: the packages the build and the 64-bit tiers need (required: a failure names the
# package and stops), then 32-bit Wine (optional: when a mirror cannot give it, this says so
# loudly and everything else still works; the 32-bit tier is then skipped).
set -eu

if [ "$(id -u)" -ne 0 ]; then
    echo "install-dependencies: run as root (apt-get and binfmt registration need it)" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
trap 'rm -f "$log"' EXIT

REQUIRED="ca-certificates git cmake make ninja-build ccache python3
          g++ clang libclang-rt-14-dev llvm
          g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64
          libz-mingw-w64-dev zlib1g-dev googletest
          fp-compiler fp-units-rtl
          wine wine64 qemu-user-static xvfb xauth procps fonts-wine fonts-liberation2
          python3-pil pngcheck unzip cups cups-client printer-driver-cups-pdf poppler-utils"
OPTIONAL_32BIT="wine32:i386"

installed() { dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q '^install ok installed'; }
missing_of() { for p in "$@"; do installed "$p" || printf ' %s' "$p"; done; }

# A mirror in the middle of a sync serves some index with the wrong size; apt then fails the
# whole update although every other list is fresh. Try a few times, then go on with what came.
lists_updated=no
update_lists() {
    [ "$lists_updated" = yes ] && return 0
    lists_updated=yes
    for attempt in 1 2 3; do
        if apt-get update -q >"$log" 2>&1; then return 0; fi
        [ "$attempt" -lt 3 ] && sleep 5
    done
    echo "install-dependencies: apt-get update failed 3 times; going on with the package lists it has:" >&2
    grep -E '^(E|W|Err):' "$log" | sed 's/^/    /' >&2 || true
}

# Names the packages of a failed install that apt cannot install, with apt's reason.
explain_failure() {
    for p in "$@"; do
        if ! apt-get install -s -y -q --no-install-recommends "$p" >"$log" 2>&1; then
            echo "    $p:" >&2
            grep -vE '^(Reading|Building|NOTE|Some packages|requested|distribution|or been|Unstable|The following)' \
                "$log" | sed 's/^/        /' >&2
        fi
    done
}

install_packages() {  # package...
    update_lists
    apt-get install -y -q --no-install-recommends "$@" >"$log" 2>&1
}

# 32-bit Wine needs the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
fi

# shellcheck disable=SC2086
missing=$(missing_of $REQUIRED)
if [ -n "$missing" ]; then
    echo "install-dependencies: installing$missing"
    # shellcheck disable=SC2086
    if ! install_packages $missing; then
        echo "install-dependencies: the required packages could not be installed:" >&2
        tail -n 5 "$log" | sed 's/^/    /' >&2
        # shellcheck disable=SC2086
        explain_failure $missing
        exit 1
    fi
fi

missing=$(missing_of $OPTIONAL_32BIT)
if [ -n "$missing" ]; then
    echo "install-dependencies: installing$missing"
    # shellcheck disable=SC2086
    if ! install_packages $missing; then
        {
            echo
            echo "!!! install-dependencies: 32-bit Wine ($OPTIONAL_32BIT) cannot be installed here."
            echo "!!! Everything else is installed; the 32-bit test tier will be skipped. apt said:"
            explain_failure $missing
            echo
        } >&2
    fi
fi

# The kernel here may not run 32-bit ELF programs itself; let qemu user emulation do it.
# bookworm's qemu (7.2) spends over a minute of processor time starting each 32-bit Wine
# program; qemu 8 and later start one in about a second. Where the system's own is older, the
# one of bookworm-backports is fetched once and kept apart in /usr/local/libexec/brevant: no
# package is replaced and the system's package sources stay as they are.
SYSTEM_QEMU=/usr/bin/qemu-i386-static
OWN_QEMU=/usr/local/libexec/brevant/qemu-i386

qemu_major() { "$1" --version 2>/dev/null | sed -n '1s/.*version \([0-9]*\).*/\1/p'; }
is_fast_qemu() { [ -x "$1" ] && [ "$(qemu_major "$1")" -ge 8 ] 2>/dev/null; }

fetch_backported_qemu() {
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ "$codename" = bookworm ] || return 1
    work=$(mktemp -d)
    echo "deb http://deb.debian.org/debian bookworm-backports main" > "$work/backports.list"
    only_backports="-o Dir::Etc::sourcelist=$work/backports.list -o Dir::Etc::sourceparts=- -o APT::Get::List-Cleanup=0"
    # shellcheck disable=SC2086
    if apt-get update -q $only_backports >"$log" 2>&1 &&
        (cd "$work" && apt-get download -q $only_backports qemu-user/bookworm-backports) >"$log" 2>&1 &&
        dpkg-deb -x "$work"/qemu-user_*.deb "$work/root" &&
        is_fast_qemu "$work/root/usr/bin/qemu-i386"; then
        install -D -m 755 "$work/root/usr/bin/qemu-i386" "$OWN_QEMU"
    fi
    rm -rf "$work"
    is_fast_qemu "$OWN_QEMU"
}

choose_emulator() {
    if is_fast_qemu "$SYSTEM_QEMU"; then
        echo "$SYSTEM_QEMU"
    elif is_fast_qemu "$OWN_QEMU"; then
        echo "$OWN_QEMU"
    else
        echo "install-dependencies: fetching qemu 8 or later for 32-bit programs (bookworm-backports)" >&2
        if fetch_backported_qemu; then
            echo "$OWN_QEMU"
        else
            echo "install-dependencies: no newer qemu here; 32-bit programs run under $SYSTEM_QEMU, slowly" >&2
            echo "$SYSTEM_QEMU"
        fi
    fi
}

register_emulator() {  # interpreter
    entry=/proc/sys/fs/binfmt_misc/qemu-i386
    if [ -e "$entry" ]; then
        grep -qx "interpreter $1" "$entry" && return 0
        echo -1 > "$entry" 2>/dev/null || return 0
    fi
    [ -w /proc/sys/fs/binfmt_misc/register ] || return 0
    printf '%s' ":qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:$1:F" \
        > /proc/sys/fs/binfmt_misc/register 2>/dev/null || true
}

if ! mountpoint -q /proc/sys/fs/binfmt_misc; then
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null || true
fi
if installed wine32:i386; then
    register_emulator "$(choose_emulator)"
fi
