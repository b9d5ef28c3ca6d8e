#!/usr/bin/env bash
# Every manual page renders without a single warning.
set -u
status=0
for page in "$@"; do
  warnings=$(groff -man -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "$page:"
    echo "$warnings"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "$# pages render without warnings"
exit "$status"
