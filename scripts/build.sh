#!/bin/sh
# Builds Brevant.exe for i686 and x86_64 and the native tests and tools:
#   build/win32/Brevant.exe, build/win64/Brevant.exe, build/native/...
#   scripts/build.sh --demo   only what the demo runs: the 64-bit Brevant.exe, its stand-in
#                             browser and the runner that starts it, the crash demo and its
#                             box operator (and the build tools their build runs)
# Expects the tool chain of scripts/install-dependencies.sh. Where ccache is installed, every
# compiler goes through it, so a second build of the same sources costs little.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

demo_only=no
[ "${1:-}" = "--demo" ] && demo_only=yes

launcher=""
command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"

configure() {  # build-dir, extra cmake arguments...
    dir=$1; shift
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $launcher "$@" >/dev/null
    fi
}

# Programs kept outside the tree that carry the crash reporter: BREVANT_EXTRA_PROGRAMS, a list
# of folders separated by ";", is handed to both Windows builds whenever it is set.
extra=""
if [ -n "${BREVANT_EXTRA_PROGRAMS+set}" ]; then
    extra="-DBREVANT_EXTRA_PROGRAMS=$BREVANT_EXTRA_PROGRAMS"
    for dir in build/win32 build/win64; do
        [ -f "$dir/build.ninja" ] && cmake "$dir" "$extra" >/dev/null
    done
fi

# The build tools come first: the Windows builds run them (the symbol store packer after each
# program's first link, the settings compiler and the image painter for the resources). They
# have a tree of their own without the sanitizers, which would make every run several times slower.
tools_dir=$root/build/tools/bin
tools="-DBREVANT_HOST_TOOLS_DIR=$tools_dir"
configure build/tools -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBREVANT_SANITIZE=OFF \
    -DCMAKE_BUILD_TYPE=Release
cmake --build build/tools -j "$jobs" --target symbol_store_packer property_stream_compiler box_image_painter

[ "$demo_only" = yes ] || configure build/native -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
[ "$demo_only" = yes ] || configure build/win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" "$tools" $extra
configure build/win64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake" "$tools" $extra
# Trees configured before the tools had their own tree take them from there now.
for dir in build/win32 build/win64; do
    if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx "BREVANT_HOST_TOOLS_DIR:PATH=$tools_dir" "$dir/CMakeCache.txt"; then
        cmake "$dir" "$tools" >/dev/null
    fi
done

if [ "$demo_only" = yes ]; then
    cmake --build build/win64 -j "$jobs" --target Brevant recorder runner crash_demo box_operator
    exit 0
fi
for dir in build/native build/win32 build/win64; do
    cmake --build "$dir" -j "$jobs"
done
