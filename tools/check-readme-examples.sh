#!/usr/bin/env bash
# Runs the README's examples as a newcomer would: each ```sh block marked
# <!-- example --> runs on its own under bash -euo pipefail, in a new empty
# folder, with a new home (so ~/pda is a new device root), its own air, and
# `handheld` on the PATH. A block marked <!-- shown only: REASON --> is not
# run; a ```sh block with neither marker, or a command shown in an indented
# block, fails the check, so no example goes unchecked by being left unmarked.
#   tools/check-readme-examples.sh HANDHELD [README.md]
# EXAMPLE_SECONDS bounds each block (default 120).
set -euo pipefail
tool=${1:?usage: tools/check-readme-examples.sh HANDHELD [README.md]}
readme=${2:-"$(dirname "$0")/../README.md"}
tool=$(realpath "$tool")
[[ -x $tool ]] || { echo "check-readme-examples: $tool is not a program" >&2; exit 2; }
seconds=${EXAMPLE_SECONDS:-120}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$tool" "$work/bin/handheld"

# Splits the README into one file per marked block: NNN.example or NNN.shown
# (NNN the block's first line); an unmarked block is named on stderr.
awk -v out="$work" '
    /^<!-- example -->$/ { mark = "example"; next }
    /^<!-- shown only: .+ -->$/ { mark = "shown"; next }
    /^```sh/ && !inside {
        inside = 1
        if (mark == "") { printf "README.md line %d: a sh block is neither <!-- example --> nor <!-- shown only: REASON -->\n", NR > "/dev/stderr"; bad = 1 }
        file = sprintf("%s/%04d.%s", out, NR + 1, mark == "" ? "unmarked" : mark)
        printf "" > file
        mark = ""
        next
    }
    /^```$/ && inside { inside = 0; close(file); next }
    inside { print > file; next }
    /^    handheld / && blank {
        printf "README.md line %d: a command in an indented block; show it in a marked ```sh block\n", NR > "/dev/stderr"; bad = 1
    }
    { blank = (NF == 0) }
    NF { mark = "" }
    END { exit bad }
' "$readme" || exit 1

status=0
ran=0
for block in "$work"/*.example; do
    [[ -e $block ]] || break
    line=$(basename "$block" .example)
    run="$work/run-$line"
    mkdir -p "$run/home" "$run/cwd"
    mkdir -m 700 "$run/air"  # the air refuses a rendezvous other users may reach
    if (cd "$run/cwd" && HOME="$run/home" HANDHELD_AIR_DIR="$run/air" PATH="$work/bin:$PATH" \
        timeout "$seconds" bash -euo pipefail "$block") >"$run/output" 2>&1; then
        ran=$((ran + 1))
    else
        echo "README.md line $((10#$line)): the example failed (exit $?):"
        sed 's/^/    /' "$block"
        echo "  its output:"
        sed 's/^/    /' "$run/output"
        status=1
    fi
done
shown=$(find "$work" -maxdepth 1 -name '*.shown' | wc -l)
echo "README examples: $ran ran as written, $shown shown only"
exit $status
