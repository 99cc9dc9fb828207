#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need on a Debian machine,
# fetches the third-party sources the build compiles, and creates the project's
# own Wine prefix. Safe to run again: each step is skipped when already done.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="${DEPS_DIR:-$root/.deps}"

packages=(
  cmake ninja-build g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  mingw-w64-tools libz-mingw-w64-dev googletest
  wine wine64 xvfb xauth xdotool imagemagick
  wixl msitools 7zip p7zip-full osslsigncode fonts-dejavu-core
  python3-pytest python3-pil dpkg-dev time hyperfine openssl
)

log() { printf 'bootstrap: %s\n' "$*"; }
fail() { printf 'bootstrap: error: %s\n' "$*" >&2; exit 1; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; elif command -v sudo >/dev/null; then sudo "$@"; else
    fail "need root to run: $*"
  fi
}

enable_source_lists() {
  local file=/etc/apt/sources.list.d/debian.sources
  [ -f "$file" ] || fail "$file not found; enable deb-src entries for Debian by hand"
  if ! grep -q '^Types:.*deb-src' "$file"; then
    log "enabling Debian source package lists in $file"
    as_root sed -i 's/^Types: deb$/Types: deb deb-src/' "$file"
    return 0
  fi
  return 1
}

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  local sources_changed=0
  enable_source_lists && sources_changed=1
  if [ "${#missing[@]}" -gt 0 ] || [ "$sources_changed" -eq 1 ]; then
    log "apt-get update"
    as_root apt-get update -q
  fi
  if [ "${#missing[@]}" -gt 0 ]; then
    log "installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

# Third-party sources come from Debian source packages; the build pins the
# upstream versions it expects and checks them (cmake/Dependencies.cmake).
fetch_sources() {
  mkdir -p "$deps"
  fetch_orig libpng1.6 '1.6.39' 'libpng1.6_1.6.39.orig.tar.*'
  fetch_orig 7zip '26.01' '7zip_*really26.01*.orig.tar.*'
  unpack_orig "$deps"/libpng1.6_1.6.39.orig.tar.* "$deps/libpng" png.h
  unpack_orig "$deps"/7zip_*really26.01*.orig.tar.* "$deps/lzma" C/7z.h
}

# fetch_orig PACKAGE UPSTREAM GLOB: downloads the upstream tarball of the
# Debian source package whose version carries UPSTREAM. Only the .orig
# tarball is used, so a missing Debian diff on a mirror is not an error.
fetch_orig() {
  local name=$1 upstream=$2 glob=$3 version
  compgen -G "$deps/$glob" >/dev/null && return 0
  for version in $(apt-cache showsrc "$name" 2>/dev/null | awk '/^Version:/{print $2}' | grep -F "$upstream" | sort -ru); do
    log "fetching Debian source package $name=$version"
    (cd "$deps" && apt-get source --download-only "$name=$version" >/dev/null 2>&1) || true
    compgen -G "$deps/$glob" >/dev/null && return 0
  done
  fail "could not fetch the upstream source of $name $upstream (apt-get source --download-only $name)"
}

# unpack_orig TARBALL DIR MARKER: unpacks TARBALL into DIR unless DIR/MARKER exists.
unpack_orig() {
  local orig=$1 dir=$2 marker=$3
  [ -f "$dir/$marker" ] && return 0
  log "unpacking $(basename "$orig")"
  rm -rf "$dir" && mkdir -p "$dir"
  tar -xf "$orig" -C "$dir"
  if [ ! -f "$dir/$marker" ]; then
    # Tarballs usually wrap the tree in one top folder.
    local top; top=$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n1)
    [ -n "$top" ] && [ -f "$top/$marker" ] || fail "$(basename "$orig") has no $marker"
    mv "$top" "$dir.tmp" && rm -rf "$dir" && mv "$dir.tmp" "$dir"
  fi
}

create_wine_prefix() {
  # shellcheck source=tools/wine-env.sh
  . "$root/tools/wine-env.sh"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    log "creating Wine prefix $WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    wineboot -u >/dev/null 2>&1 || true
    wineserver -w || true
    [ -f "$WINEPREFIX/system.reg" ] || fail "wineboot did not create the Wine prefix"
  fi
  # There is no window manager on the virtual display: windows Wine hands to
  # one would wait two seconds for it each time they are hidden.
  if ! grep -q '"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
    wineserver -w || true
    grep -q '"Managed"="N"' "$WINEPREFIX/user.reg" || fail "could not configure the Wine prefix"
  fi
}

install_packages
fetch_sources
create_wine_prefix
log "ready"
