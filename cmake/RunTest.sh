#!/usr/bin/env bash
# Runs one test program for CTest, in a home and a session of its own (below), and stands in for LeakSanitizer
# when it fails: it stops every thread of the process at exit to scan for leaks, and its tracer sometimes faults
# while GL driver threads wind down ("Tracer caught signal"); for a few programs it does so on every run under
# CTest. That is the leak checker failing, not the test: the run is repeated once with the leak scan off, so the
# test's own checks and the address checks still decide. Any other failure stands.
log=$(mktemp)
# The user's home is not the test's: each run gets a private one with its XDG folders, removed afterwards (the
# fonts, GTK's settings, the system folders and the language are pinned by the CTest environment). Nor is the
# desktop's session: no session bus, portal, Wayland display, display scale or GTK module of the user's, and no
# locale variable that would override the pinned LANG.
home=$(mktemp -d "${TMPDIR:-/tmp}/quellane-test-home.XXXXXX")
trap 'rm -f "$log"; rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$home/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# shellcheck disable=SC2046  # the names of the LC_ variables that are set, one word each
unset DBUS_SESSION_BUS_ADDRESS GTK_USE_PORTAL WAYLAND_DISPLAY GDK_SCALE GDK_DPI_SCALE GTK_MODULES GTK3_MODULES \
  GTK_CSD LANGUAGE $(compgen -e | grep '^LC_')
# Only the error stream is copied aside: the standard output stays the program's own (test discovery reads it).
"$@" 2> >(tee "$log" >&2)
status=$?
wait $!  # the copy is complete before it is read
if [ "$status" -ne 0 ] && grep -q "LeakSanitizer has encountered a fatal error" "$log" &&
   grep -q "Tracer caught signal" "$log"; then
  echo "RunTest.sh: the leak checker's tracer faulted; running the test again without the leak scan"
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$@"
  status=$?
fi
exit "$status"
