/* The benchmark's floor: the least any program here does, in plain C. It
   reads one table (130560 bytes) from the file named first and writes it to
   the file named second, nothing more: no checks of the entries, no
   temporary file, no libstdc++ (so it loads what the light programs load).
   Every whole run in BENCHMARKS.md is set beside this one.
     bench_floor in.tab out.tab */
#include <stdio.h>

enum { TABLE_FILE_BYTES = 130560 };

int main(int argc, char** argv) {
    if (argc != 3) return 1;
    /* One byte more than a table, so that a longer file is seen. */
    static unsigned char table[TABLE_FILE_BYTES + 1];
    FILE* in = fopen(argv[1], "rb");
    if (in == NULL) return 2;
    const size_t got = fread(table, 1, sizeof table, in);
    fclose(in);
    if (got != TABLE_FILE_BYTES) return 2;
    FILE* out = fopen(argv[2], "wb");
    if (out == NULL) return 3;
    const int written = fwrite(table, 1, TABLE_FILE_BYTES, out) == TABLE_FILE_BYTES;
    return fclose(out) == 0 && written ? 0 : 3;
}
