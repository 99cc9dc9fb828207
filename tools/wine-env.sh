# Sourced by the scripts that run Windows programs: one 64-bit Wine prefix of
# the project's own, quiet, and never asking to install Wine's add-ons.
_wine_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEARCH=win64
export WINEPREFIX="${WINEPREFIX:-$_wine_root/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
unset _wine_root
