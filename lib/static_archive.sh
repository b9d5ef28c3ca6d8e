#!/bin/sh
# Makes the static library from what the library is built of, one a line:
# its own objects, each kept apart, and its layers' archives, each linked
# into one object (ld -r) as machine code: with GCC's link-time objects
# (PARTIAL_LINK_OPTIONS) a layer is optimised across its own files as the
# programs are, the archive links with any compiler, and a program takes
# only the layers it calls.
#
#   static_archive.sh ARCHIVE LIST COMPILER AR RANLIB
set -eu
archive=$1 list=$2 compiler=$3 ar=$4 ranlib=$5
folder=$archive.objects
rm -rf "$folder" "$archive"
mkdir -p "$folder"
# Each under a number of its own: two parts may have objects of one name.
n=0
while IFS= read -r part; do
  [ -n "$part" ] || continue
  n=$((n + 1))
  printf '%s\n%s\n' "$part" "$folder/$n-${part##*/}.o"
done <"$list" | COMPILER=$compiler xargs -d '\n' -n 2 -P "${ARCHIVE_JOBS:-4}" sh -c '
  case "$0" in
    *.a) "$COMPILER" -r -nostdlib ${PARTIAL_LINK_OPTIONS:-} -Wl,--whole-archive "$0" -Wl,--no-whole-archive -o "$1" ;;
    *) "$COMPILER" -r -nostdlib ${PARTIAL_LINK_OPTIONS:-} "$0" -o "$1" ;;
  esac'
"$ar" qc "$archive" "$folder"/*.o
"$ranlib" "$archive"
rm -rf "$folder"
