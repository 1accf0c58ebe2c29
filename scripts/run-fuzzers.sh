#!/bin/sh
# Runs every libFuzzer target of the native build for a bounded time, each on a working
# copy of its seed corpus (build/native/fuzz-work/<name>/corpus; the seeds in
# tests/fuzz/corpus stay as they are). Each folder tests/fuzz/corpus/<name> names one
# target, build/native/bin/<name>_fuzzer. FUZZ_SECONDS sets the time per target (default 30).
# Targets run side by side, one per processor (FUZZ_JOBS overrides), each still for its
# whole time. Exits non-zero on a crash, a timeout, running out of memory or any sanitizer
# report.
set -eu
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-30}
jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 1)}
for value in "$seconds" "$jobs"; do
    case $value in
        '' | *[!0-9]*) echo "FUZZ_SECONDS and FUZZ_JOBS must be whole numbers, not '$value'" >&2; exit 2 ;;
    esac
done
[ "$jobs" -ge 1 ] || jobs=1

bin=build/native/bin
work=build/native/fuzz-work

# Fuzzes one target; its verdict goes to $work/<name>/verdict ("passed" or the problem).
fuzz_target() {  # name
    name=$1
    dir=$work/$name
    rm -rf "$dir/artifacts" "$dir/verdict"
    mkdir -p "$dir/corpus" "$dir/artifacts"
    cp tests/fuzz/corpus/$name/* "$dir/corpus/"
    log=$dir/fuzz.log

    status=0
    "$bin/${name}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$dir/artifacts/" -print_final_stats=1 "$dir/corpus" >"$log" 2>&1 || status=$?

    problem=
    [ "$status" -eq 0 ] || problem="exit status $status"
    if grep -q -e 'ERROR: AddressSanitizer' -e 'ERROR: LeakSanitizer' -e 'runtime error:' \
        -e 'ERROR: libFuzzer' -e '==ERROR' "$log"; then
        problem="${problem:+$problem, }sanitizer or libFuzzer report"
    fi
    if [ -n "$(ls -A "$dir/artifacts")" ]; then
        problem="${problem:+$problem, }artifacts in $dir/artifacts"
    fi
    echo "${problem:-passed}" >"$dir/verdict"
}

names=
for corpus in tests/fuzz/corpus/*/; do
    name=$(basename "$corpus")
    if [ ! -x "$bin/${name}_fuzzer" ]; then
        echo "$bin/${name}_fuzzer is missing: run scripts/build.sh first (the fuzzers need clang)" >&2
        exit 2
    fi
    names="$names $name"
done

# Batches of $jobs targets; each batch is reported when its last target ends.
passed=0
failed=0
set -- $names
while [ $# -gt 0 ]; do
    batch=
    while [ $# -gt 0 ] && [ "$(echo $batch | wc -w)" -lt "$jobs" ]; do
        batch="$batch $1"
        shift
    done
    for name in $batch; do
        echo "== $name: $seconds s"
        fuzz_target "$name" &
    done
    wait
    for name in $batch; do
        dir=$work/$name
        verdict=$(cat "$dir/verdict" 2>/dev/null || echo "no verdict")
        if [ "$verdict" = passed ]; then
            echo "-- $name"
            grep -e '^Done' -e 'stat::number_of_executed_units' -e 'stat::peak_rss_mb' "$dir/fuzz.log" || true
            passed=$((passed + 1))
        else
            echo "FAILED $name: $verdict (log: $dir/fuzz.log)" >&2
            tail -n 40 "$dir/fuzz.log" >&2
            failed=$((failed + 1))
        fi
    done
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
