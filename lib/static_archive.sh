#!/bin/sh
# Makes the static library from the objects the library and its layers are
# built of (a list, one a line), each turned into plain machine code where
# the build made GCC's link-time objects (a relocatable link of the object
# alone: -r with PARTIAL_LINK_OPTIONS), so that the archive links with any
# compiler and a program takes only the objects it calls.
#
#   static_archive.sh ARCHIVE OBJECT_LIST COMPILER AR RANLIB
set -eu
archive=$1 list=$2 compiler=$3 ar=$4 ranlib=$5
folder=$archive.objects
rm -rf "$folder" "$archive"
mkdir -p "$folder"
# Each object under a number of its own: two layers may have objects of one name.
n=0
while IFS= read -r object; do
  [ -n "$object" ] || continue
  n=$((n + 1))
  printf '%s\n%s\n' "$object" "$folder/$n-${object##*/}"
done <"$list" | COMPILER=$compiler xargs -d '\n' -n 2 -P "${ARCHIVE_JOBS:-4}" \
  sh -c '"$COMPILER" -r -nostdlib ${PARTIAL_LINK_OPTIONS:-} "$0" -o "$1"'
"$ar" qc "$archive" "$folder"/*.o
"$ranlib" "$archive"
rm -rf "$folder"
