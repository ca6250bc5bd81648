#!/usr/bin/env bash
# Runs one test program for CTest, in a home and a session of its own (below), and stands in for LeakSanitizer
# when it fails: it stops every thread of the process at exit to scan for leaks, and its tracer sometimes faults
# while GL driver threads wind down ("Tracer caught signal"); for a few programs it does so on every run under
# CTest. That is the leak checker failing, not the test: the run is repeated once with the leak scan off, so the
# test's own checks and the address checks still decide. Any other failure stands.
tmp=${TMPDIR:-/tmp}
# A home left by a run that was killed outright (CTest ends a test that runs out of time with SIGKILL, which no
# trap sees) is removed by the next run: each home carries the process id of the run that made it.
for old in "$tmp"/quellane-test-home.*.*; do
  if [ ! -d "$old" ] || [ ! -O "$old" ]; then continue; fi
  pid=${old#"$tmp"/quellane-test-home.}
  pid=${pid%%.*}
  case $pid in '' | *[!0-9]*) continue ;; esac
  if ! kill -0 "$pid" 2>/dev/null; then
    # Its X server outlived it: the server's process id is kept in the home.
    [ -f "$old/x-server.pid" ] && kill -TERM "$(cat "$old/x-server.pid")" 2>/dev/null
    rm -rf "$old"
  fi
done
log=$(mktemp)
out=$(mktemp)
# The user's home is not the test's: each run gets a private one with its XDG folders, removed afterwards (the
# fonts, GTK's settings, the system folders and the language are pinned by the CTest environment). Nor is the
# desktop's session: no session bus, portal, Wayland display, display scale or GTK module of the user's, and no
# locale variable that would override the pinned LANG.
home=$(mktemp -d "$tmp/quellane-test-home.$$.XXXXXX")
child=
xserver=
# shellcheck disable=SC2317  # called from the traps
cleanup() {
  rm -f "$log" "$out"
  if [ -n "$xserver" ]; then
    kill -TERM "$xserver" 2>/dev/null
    wait "$xserver" 2>/dev/null
  fi
  rm -rf "$home"
}
# The process ids under $1, deepest first.
# shellcheck disable=SC2317
descendants() {
  local p
  for p in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    descendants "$p"
    echo "$p"
  done
}
# Interrupted or told to end: the test and what it started (a private bus, the program it runs) end first, so
# that nothing writes into the home as it goes; then the home goes.
# shellcheck disable=SC2317
stop() {
  if [ -n "$child" ]; then
    local pids
    pids="$(descendants "$child") $child"
    # shellcheck disable=SC2086  # one word per process id
    kill -TERM $pids 2>/dev/null
    for _ in $(seq 50); do
      kill -0 "$child" 2>/dev/null || break
      sleep 0.1
    done
    # shellcheck disable=SC2086
    kill -KILL $pids 2>/dev/null
    wait "$child" 2>/dev/null
  fi
  cleanup
  exit "$1"
}
trap cleanup EXIT
trap 'stop 143' TERM
trap 'stop 130' INT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$home/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# shellcheck disable=SC2046  # the names of the LC_ variables that are set, one word each
unset DBUS_SESSION_BUS_ADDRESS GTK_USE_PORTAL WAYLAND_DISPLAY GDK_SCALE GDK_DPI_SCALE GTK_MODULES GTK3_MODULES \
  GTK_CSD LANGUAGE $(compgen -e | grep '^LC_')
# A window test (QUELLANE_TEST_X_SERVER=own) gets an X server of its own, so that window tests never share a
# screen, its focus, pointer or clipboard, and run side by side at any -j; QUELLANE_TEST_X_SCREEN gives its
# screen another size (WIDTHxHEIGHTxDEPTH). The server picks a free display
# itself (-displayfd); only this run's cookie lets a client in. Listing the test cases needs no server.
if [ "${QUELLANE_TEST_X_SERVER:-}" = own ] && [[ " $* " != *" --gtest_list_tests "* ]]; then
  export XAUTHORITY="$home/.Xauthority"
  cookie=$(mcookie)
  touch "$home/x-server.auth" "$XAUTHORITY"
  xauth -q -f "$home/x-server.auth" add :0 MIT-MAGIC-COOKIE-1 "$cookie"
  Xvfb -displayfd 4 -auth "$home/x-server.auth" -nolisten tcp -screen 0 "${QUELLANE_TEST_X_SCREEN:-1600x1000x24}" \
    4>"$home/x-server.display" >/dev/null 2>"$home/x-server.log" &
  xserver=$!
  echo "$xserver" >"$home/x-server.pid"
  # The display's number is written once the server takes clients.
  until [ -s "$home/x-server.display" ]; do
    if ! kill -0 "$xserver" 2>/dev/null; then
      echo "RunTest.sh: the X server did not start:" >&2
      cat "$home/x-server.log" >&2
      xserver=
      exit 1
    fi
    sleep 0.05
  done
  DISPLAY=:$(tr -d '[:space:]' <"$home/x-server.display")
  export DISPLAY
  xauth -q add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie"
fi
# The test runs in the background so that a signal reaches the traps while it runs (a trap waits for a command
# in the foreground to end); its standard input stays the script's.
# Both streams are copied aside as they pass. GoogleTest's skip mark is passed on in other letters, for CTest
# takes a test whose output holds it for skipped whatever its exit status: GoogleTest marks the cases of a suite
# whose set-up failed as skipped while the program fails. The mark is given once the program has succeeded
# (below). Test discovery reads the list of cases, which holds no such mark.
run() {
  exec 3> >(tee "$log" >&2)
  local copy=$!
  exec 5> >(tee "$out" | sed -u 's/\[  SKIPPED \]/[  skipped ]/')
  local copy_out=$!
  "$@" 0<&0 >&5 2>&3 3>&- 5>&- &
  child=$!
  exec 3>&- 5>&-
  wait "$child"
  status=$?
  child=
  wait "$copy" "$copy_out"  # the copies are complete before they are read
}
run "$@"
if [ "$status" -ne 0 ] && grep -q "LeakSanitizer has encountered a fatal error" "$log" &&
   grep -q "Tracer caught signal" "$log"; then
  echo "RunTest.sh: the leak checker's tracer faulted; running the test again without the leak scan"
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" run "$@"
fi
if [ "$status" -eq 0 ] && grep -q '^\[  SKIPPED \] ' "$out"; then
  echo "[  SKIPPED ] (RunTest.sh: the program succeeded and skipped its test)"
fi
exit "$status"
