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

# Gives Windows programs an X display: a virtual one (Xvfb) unless DISPLAY
# is already set. Windows that programs create need one, even unseen.
# VIRTUAL_SCREEN sets its size (default 1280x1024x24).
start_virtual_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  local n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 "${VIRTUAL_SCREEN:-1280x1024x24}" -nolisten tcp </dev/null >/dev/null 2>&1 &
  VIRTUAL_DISPLAY_PID=$!
  export DISPLAY=":$n"
  local tries=0
  while [ ! -e "/tmp/.X11-unix/X$n" ] && [ $tries -lt 100 ]; do sleep 0.1; tries=$((tries + 1)); done
  [ -e "/tmp/.X11-unix/X$n" ] || { echo "Xvfb did not start on :$n" >&2; return 1; }
}

stop_virtual_display() {
  if [ -n "${VIRTUAL_DISPLAY_PID:-}" ]; then
    kill "$VIRTUAL_DISPLAY_PID" 2>/dev/null || true
    wait "$VIRTUAL_DISPLAY_PID" 2>/dev/null || true
    unset VIRTUAL_DISPLAY_PID
  fi
}
