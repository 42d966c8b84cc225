#!/usr/bin/env bash
# Installs what building and testing need, where a machine lacks it.
set -euo pipefail

need=()
have() { command -v "$1" >/dev/null 2>&1; }
pkg_installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

have cmake || need+=(cmake)
have ninja || need+=(ninja-build)
have g++ || need+=(g++)
have clang++ || need+=(clang)
have clang-format || need+=(clang-format)
have python3 || need+=(python3)
have iconv || need+=(libc-bin)
have pkg-config || need+=(pkg-config)
have readelf || need+=(binutils)
have groff || need+=(groff-base)
have xmllint || need+=(libxml2-utils) # the bridge test runs xmllint --encode
have git || need+=(git)
# The Debian stage (packaging, lintian) and the Python codec (pip checks).
for p in debhelper dh-python lintian python3-setuptools python3-venv python3-pip; do
  pkg_installed "$p" || need+=("$p")
done
for p in libgtest-dev libgmock-dev libbenchmark-dev libicu-dev libclang-rt-14-dev libtcl8.6; do
  pkg_installed "$p" || need+=("$p")
done

if ((${#need[@]})); then
  echo "setup: installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${need[@]}"
fi
