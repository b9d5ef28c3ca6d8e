/* qsort as glibc's qsort sorts when it has the memory for it (always, for
   the palettes of a picture): a merge sort that splits n into n / 2 and
   the rest and takes from the first half while compare(first, second) <=
   0. Its order is fixed by the comparisons alone, even for a comparison
   that never answers 0, as libimagequant's of popularity does; emscripten's
   C library sorts by smoothsort, which orders such colours otherwise. */
#include "merge_qsort.h"

#include <stdlib.h>
#include <string.h>

static void merge_sorted(char* base, char* scratch, size_t count, size_t size,
                         int (*compare)(const void*, const void*)) {
    if (count < 2) return;
    const size_t first = count / 2;
    merge_sorted(base, scratch, first, size, compare);
    merge_sorted(base + first * size, scratch, count - first, size, compare);
    size_t i = 0, j = first, k = 0;
    while (i < first && j < count) {
        const size_t from = compare(base + i * size, base + j * size) <= 0 ? i++ : j++;
        memcpy(scratch + (k++) * size, base + from * size, size);
    }
    memcpy(scratch + k * size, base + i * size, (first - i) * size);
    k += first - i;
    memcpy(scratch + k * size, base + j * size, (count - j) * size);
    memcpy(base, scratch, count * size);
}

void merge_qsort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*)) {
    if (count < 2) return;
    char* scratch = malloc(count * size);
    if (scratch == NULL) abort();
    merge_sorted(base, scratch, count, size, compare);
    free(scratch);
}
