# Sourced by the scripts that run Windows programs: one 64-bit Wine prefix of
# the project's own, quiet, and never asking to install Wine's add-ons.
_wine_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEARCH=win64
export WINEPREFIX="${WINEPREFIX:-$_wine_root/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
unset _wine_root

# Starts the persistent wineserver and Wine's background processes with their
# output detached. Started by a program whose output is a pipe, they would
# keep that pipe open after the program ended and stall whoever reads it.
wine_start_session() {
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

wine_end_session() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
}
