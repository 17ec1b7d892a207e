#!/usr/bin/env bash
# Fails when host code outside host/posix includes a Linux header: the host
# meets Linux in that one folder, and every other service calls its small
# functions and classes. Tests are exempt (they start processes, poke at
# sockets and inspect files as any Linux program does).
#
# Files that still call Linux directly, each behind its own service's API,
# are listed below until they move to host/posix. Do not add to the list.
set -euo pipefail
cd "$(dirname "$0")/.."

not_yet_moved=(
    host/modules/loader.cpp
    host/modules/own_exports.cpp
)

linux_header='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(unistd|fcntl|poll|termios|dlfcn|pty|dirent|signal|errno|spawn|sched|syslog|pwd|grp)\.h>|^[[:space:]]*#[[:space:]]*include[[:space:]]*<(sys|netinet|arpa|linux|net)/'

status=0
while IFS= read -r -d '' file; do
    case "$file" in
        host/posix/* | */tests/*) continue ;;
    esac
    allowed=0
    for known in "${not_yet_moved[@]}"; do
        [[ "$file" == "$known" ]] && allowed=1 && break
    done
    ((allowed)) && continue
    if grep -nE "$linux_header" "$file"; then
        echo "$file: includes a Linux header; call host/posix instead" >&2
        status=1
    fi
done < <(git ls-files -z 'host/*.c' 'host/*.cc' 'host/*.cpp' 'host/*.h' 'host/*.hpp')
exit $status
