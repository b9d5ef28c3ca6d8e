#!/usr/bin/env bash
# The generators and the mixer load nothing of libstdc++ at run time: its
# start-up alone is about as much work as a whole table. A std::string or
# std::vector reaching their code through the shared parts brings it back;
# this check says which program it reached. tablemath uses them and links
# the runtime statically instead (tablemath/CMakeLists.txt).
set -u
status=0
for program in "$@"; do
  if ldd "$program" | grep -q 'libstdc++'; then
    echo "$program loads libstdc++:"
    nm -C --undefined-only "$program" | grep -E 'GLIBCXX|CXXABI' | head -n 5
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "$# programs load no libstdc++"
exit "$status"
