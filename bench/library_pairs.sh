#!/usr/bin/env bash
# The library against the programs (lib/, python/): the same table made
# and written through libvelumir by a small C program (linked with the
# static library, of which it takes only the objects it calls, the C++
# runtime inside it, as the generators load none) against the program's
# whole run; and 1000 tables made and written
# through the Python module in one python3 against 1000 runs of the
# program. Interleaved pairs (bench/pairs.sh); the paragraph is
# bench/library_pairs.md.
#   bench/library_pairs.sh          (after building the release preset)
set -euo pipefail
. "$(dirname "$0")/pairs.sh"
archive=$BENCH_BIN/lib/libvelumir.a
[ -f "$archive" ] || { echo "library_pairs.sh: no $archive: build the release preset" >&2; exit 1; }
include=$bench_root/lib/include

# One table through the library, as the program makes it: made, then
# written whole through the programs' safe output.
cat >library_table.c <<'PROGRAM'
#include <stdio.h>
#include <string.h>
#include <velumir/velumir.h>
int main(int argc, char** argv) {
    velumir_table* table = NULL;
    velumir_status status = VELUMIR_REFUSED;
    if (argc == 3 && strcmp(argv[1], "hurricane") == 0) {
        status = velumir_hurricane_table(VELUMIR_DEFAULT_SPEED, VELUMIR_DEFAULT_RANDOMNESS, VELUMIR_SLOW_Y,
                                         VELUMIR_DEFAULT_CENTER_X, VELUMIR_DEFAULT_CENTER_Y, 0, &table);
    } else if (argc == 3 && strcmp(argv[1], "space") == 0) {
        status = velumir_space_table(VELUMIR_DEFAULT_SPEED, VELUMIR_DEFAULT_RANDOMNESS, 0, &table);
    }
    if (status == VELUMIR_OK) status = velumir_table_write(table, argv[2]);
    velumir_table_free(table);
    if (status != VELUMIR_OK) fprintf(stderr, "%s\n", velumir_problem_text());
    return status == VELUMIR_OK ? 0 : 1;
}
PROGRAM
cc -O2 -I"$include" -c library_table.c
c++ library_table.o "$archive" -static-libstdc++ -static-libgcc -o library_table
"$BENCH_BIN/hurricanegen/hurricanegen" storm-program.tab >/dev/null
./library_table hurricane storm-library.tab
cmp -s storm-program.tab storm-library.tab || { echo "library_pairs.sh: the library's table is not hurricanegen's" >&2; exit 1; }

python_module=$BENCH_BIN/python
thousand_program="sh -c 'for i in \$(seq 1000); do $BENCH_BIN/hurricanegen/hurricanegen out.tab >/dev/null; done'"
thousand_python="env PYTHONPATH=$python_module /usr/bin/python3 -c 'import velumir
for i in range(1000): velumir.write(velumir.hurricane(), \"out.tab\")'"

echo "## The library against the programs"
echo
pairs_header --instructions --memory
pair --instructions --memory "the library: hurricanegen's table" "./library_table hurricane out.tab" \
  "hurricanegen" "$BENCH_BIN/hurricanegen/hurricanegen out.tab"
pair --instructions --memory "the library: spacegen's table" "./library_table space out.tab" \
  "spacegen" "$BENCH_BIN/spacegen/spacegen out.tab"
pair --runs 5 --warmup 1 "the Python module: 1000 of hurricanegen's tables" "$thousand_python" \
  "1000 runs of hurricanegen" "$thousand_program"
