#!/usr/bin/env bash
# Runs one test program for CTest. LeakSanitizer stops every thread of the process at exit to scan for leaks;
# its tracer sometimes faults while GL driver threads wind down ("Tracer caught signal"), and for a few programs
# it does so on every run under CTest. That is the leak checker failing, not the test: the run is repeated once
# with the leak scan off, so the test's own checks and the address checks still decide. Any other failure stands.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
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
