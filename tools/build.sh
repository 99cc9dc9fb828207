#!/usr/bin/env bash
# Configures and builds both flavours: build/x64 (run by the tests and the
# demo under Wine) and build/x86 (the 32-bit release build, compiled and
# linked only). Pass "x64" or "x86" to build just one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
flavours=("$@")
[ ${#flavours[@]} -gt 0 ] || flavours=(x64 x86)

for flavour in "${flavours[@]}"; do
  case "$flavour" in
    x64) toolchain=toolchain-x86_64.cmake ;;
    x86) toolchain=toolchain-i686.cmake ;;
    *) echo "build: unknown flavour $flavour (x64 or x86)" >&2; exit 2 ;;
  esac
  dir="$root/build/$flavour"
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain" >/dev/null
  fi
  echo "build: $flavour"
  ninja -C "$dir"
done
