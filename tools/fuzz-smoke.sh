#!/usr/bin/env bash
# Builds the `fuzz` preset as the README says (clang; every library
# instrumented, the tests built too) and runs each libFuzzer target
# for a bounded time from its seed corpus. FUZZ_SECONDS sets the time per
# target (default 30). Fails when a target finds a crash, leak or hang.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-30}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
list=build/fuzz/fuzz-targets.txt
[[ -f $list ]] || { echo "fuzz-smoke: no fuzz targets"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
while read -r binary corpus; do
    [[ -n $binary ]] || continue
    name=$(basename "$binary")
    mkdir -p "$work/$name"
    args=("$work/$name")
    [[ -n ${corpus:-} && -d $corpus ]] && args+=("$corpus")
    if "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
        -artifact_prefix="$work/$name/" "${args[@]}" >"$work/$name.log" 2>&1; then
        echo "fuzz-smoke: $name ok ($(grep -c . "$work/$name.log") log lines)"
    else
        echo "fuzz-smoke: $name FAILED"; tail -40 "$work/$name.log"; failed=1
    fi
done <"$list"
exit $failed
