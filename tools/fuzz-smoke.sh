#!/usr/bin/env bash
# Builds the `fuzz` preset as the README says (clang; every library
# instrumented, the tests built too) and runs each libFuzzer target
# for a bounded time from its seed corpus, several at once. FUZZ_SECONDS sets
# the time per target (default 30), FUZZ_JOBS how many run together (default
# 12). Fails when a target finds a crash, leak or hang, and when a listed
# target cannot run: its binary is missing, the seed folder it names is
# missing or empty, or it ends without fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."
export FUZZ_SECONDS=${FUZZ_SECONDS:-30}
jobs=${FUZZ_JOBS:-12}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
list=build/fuzz/fuzz-targets.txt
[[ -s $list ]] || { echo "fuzz-smoke: the fuzz build lists no targets ($list)" >&2; exit 1; }
export FUZZ_WORK=$(mktemp -d)
trap 'rm -rf "$FUZZ_WORK"' EXIT

# One target: its own work folder and log; prints one line, and the log's
# tail when it fails.
run_one() {
    local binary=$1 corpus=${2:-}
    local name
    name=$(basename "$binary")
    if [[ ! -x $binary ]]; then
        echo "fuzz-smoke: $name FAILED: no such program $binary" >&2
        return 1
    fi
    if [[ -n $corpus ]] && ! find "$corpus" -type f -print -quit 2>/dev/null | grep -q .; then
        echo "fuzz-smoke: $name FAILED: its seed corpus $corpus is missing or empty" >&2
        return 1
    fi
    mkdir -p "$FUZZ_WORK/$name"
    local args=("$FUZZ_WORK/$name")
    [[ -n $corpus ]] && args+=("$corpus")
    if "$binary" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=1536 -print_final_stats=0 \
        -artifact_prefix="$FUZZ_WORK/$name/" "${args[@]}" >"$FUZZ_WORK/$name.log" 2>&1 &&
        grep -Eq '^Done [0-9]+ runs' "$FUZZ_WORK/$name.log"; then
        echo "fuzz-smoke: $name ok ($(grep -c . "$FUZZ_WORK/$name.log") log lines)"
    else
        { echo "fuzz-smoke: $name FAILED"; tail -40 "$FUZZ_WORK/$name.log"; } >&2
        return 1
    fi
}
export -f run_one

# A target without a corpus has a line ending in a blank, and xargs -L joins
# such a line with the next (that target would never run): strip the blanks.
sed 's/[[:space:]]*$//' "$list" | grep -v '^$' | xargs -P "$jobs" -L 1 bash -c 'run_one "$@"' _
