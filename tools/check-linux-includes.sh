#!/usr/bin/env bash
# Fails when host code outside host/posix includes a Linux header: the host
# meets Linux in that one folder, and every other service calls its small
# functions and classes, the test hooks (host/testing) included. Tests are
# exempt: they start processes, poke at sockets and inspect files as any
# Linux program does.
set -euo pipefail
cd "$(dirname "$0")/.."

linux_header='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(unistd|fcntl|poll|termios|dlfcn|link|elf|pty|dirent|signal|errno|spawn|sched|syslog|pwd|grp)\.h>|^[[:space:]]*#[[:space:]]*include[[:space:]]*<(sys|netinet|arpa|linux|net)/'

status=0
while IFS= read -r -d '' file; do
    case "$file" in
        host/posix/* | */tests/*) continue ;;
    esac
    if grep -nE "$linux_header" "$file"; then
        echo "$file: includes a Linux header; call host/posix instead" >&2
        status=1
    fi
done < <(git ls-files -z 'host/*.c' 'host/*.cc' 'host/*.cpp' 'host/*.h' 'host/*.hpp')
exit $status
