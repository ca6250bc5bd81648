#!/usr/bin/env bash
# Runs one test program for CTest. LeakSanitizer stops every thread of the process at exit to scan for leaks;
# its tracer now and then faults while a GL driver thread is winding down ("Tracer caught signal"). That is the
# leak checker failing, not the test, so such a run is repeated once. Any other failure stands.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Only the error stream is copied aside: the standard output stays the program's own (test discovery reads it).
"$@" 2> >(tee "$log" >&2)
status=$?
wait $!  # the copy is complete before it is read
if [ "$status" -ne 0 ] && grep -q "LeakSanitizer has encountered a fatal error" "$log" &&
   grep -q "Tracer caught signal" "$log"; then
  echo "RunTest.sh: the leak checker's tracer faulted; running the test once more"
  "$@"
  status=$?
fi
exit "$status"
