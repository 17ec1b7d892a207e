#!/usr/bin/env bash
# Installs what a fresh machine needs to build and test the project (Debian).
# Idempotent and quiet: packages already present are left alone.
set -euo pipefail
need=()
for pkg in cmake ninja-build g++ clang clang-format libclang-rt-14-dev llvm libgtest-dev libgmock-dev libbenchmark-dev libxml2-dev libssl-dev libsqlite3-dev libfreetype-dev libpng-dev libcpp-httplib-dev chromium fonts-dejavu-core fonts-dejavu-extra pkg-config python3 python3-vobject obexftp; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || need+=("$pkg")
done
if ((${#need[@]})); then
    SUDO=""
    [[ $(id -u) -ne 0 ]] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
