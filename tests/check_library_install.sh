#!/usr/bin/env bash
# The library as an install holds it: cmake --install into a fresh prefix,
# then the headers, the shared library by its soname and the static one,
# the pkg-config file and the Python module where python3 looks under that
# prefix. A C program built through pkg-config, against the shared library
# and against the static one alone, and python3 with the installed module
# each make spacegen's table, byte for byte.
#
#   check_library_install.sh BUILD_FOLDER SOURCE_FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
fail() { echo "check_library_install: $*"; exit 1; }
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

libdir=$(sed -n 's/^libdir=\${prefix}\///p' "$build/lib/velumir.pc")
for file in include/velumir/velumir.h include/velumir/status.h include/velumir/table.h include/velumir/generators.h \
            "$libdir/libvelumir.so.1" "$libdir/libvelumir.a" "$libdir/pkgconfig/velumir.pc"; do
  [ -e "$prefix/$file" ] || fail "$file is not installed"
done
soname=$(objdump -p "$prefix/$libdir/libvelumir.so" | sed -n 's/^ *SONAME *//p')
[ "$soname" = libvelumir.so.1 ] || fail "the soname is $soname"

# A build with the sanitizers gives a library that needs their runtime: the
# tests say how (VELUMIR_CC, VELUMIR_CFLAGS, VELUMIR_PRELOAD).
cc=${VELUMIR_CC:-cc}
read -ra flags <<<"${VELUMIR_CFLAGS:-}"
cat >"$prefix/space.c" <<'PROGRAM'
#include <stdio.h>
#include <velumir/velumir.h>
int main(int argc, char** argv) {
    velumir_table* table = NULL;
    if (argc != 2 || velumir_space_table(100, 70, 0, &table) != VELUMIR_OK || velumir_table_write(table, argv[1]) != VELUMIR_OK) {
        fprintf(stderr, "%s\n", velumir_problem_text());
        return 1;
    }
    velumir_table_free(table);
    return 0;
}
PROGRAM
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
read -ra shared <<<"$(pkg-config --cflags --libs velumir)"
read -ra static <<<"$(pkg-config --static --cflags --libs velumir | sed 's/-lvelumir/-l:libvelumir.a/')"
"$cc" -std=c99 -Wall -Werror "${flags[@]}" "$prefix/space.c" "${shared[@]}" -o "$prefix/space-shared"
"$cc" -std=c99 -Wall -Werror "${flags[@]}" "$prefix/space.c" "${static[@]}" -o "$prefix/space-static"
if ldd "$prefix/space-static" | grep libvelumir >/dev/null; then fail "the static program loads libvelumir"; fi
"$build/spacegen/spacegen" "$prefix/program.tab" >/dev/null
LD_LIBRARY_PATH=$prefix/$libdir "$prefix/space-shared" "$prefix/shared.tab"
"$prefix/space-static" "$prefix/static.tab"
cmp -s "$prefix/program.tab" "$prefix/shared.tab" || fail "the shared library's table is not spacegen's"
cmp -s "$prefix/program.tab" "$prefix/static.tab" || fail "the static library's table is not spacegen's"

# The module where the system's python3 looks under this prefix.
if [ -f "$build/python/velumir/__init__.py" ]; then
  modules=("$prefix"/lib/python3.*/dist-packages)
  [ -f "${modules[0]}/velumir/__init__.pyi" ] || fail "the Python module is not installed under $prefix/lib/python3.X/dist-packages"
  preload=()
  [ -n "${VELUMIR_PRELOAD:-}" ] && preload=("LD_PRELOAD=$VELUMIR_PRELOAD")
  env "${preload[@]}" PYTHONPATH="${modules[0]}" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -c '
import sys, velumir
velumir.write(velumir.space(), sys.argv[1])
assert velumir.__file__.startswith(sys.argv[2]), velumir.__file__' "$prefix/python.tab" "${modules[0]}"
  cmp -s "$prefix/program.tab" "$prefix/python.tab" || fail "the installed module's table is not spacegen's"
fi
echo "the library, its headers, pkg-config file and Python module installed; 3 tables are spacegen's"
