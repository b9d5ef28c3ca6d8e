/* qsort as glibc sorts: a merge sort, for libimagequant built for the
   engine (scripts/build-wasm-pictures.sh). */
#ifndef MERGE_QSORT_H
#define MERGE_QSORT_H
#include <stddef.h>
void merge_qsort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*));
#endif
