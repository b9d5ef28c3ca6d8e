/* tableconvert: tables from and to the files of other tools, in memory,
 * with tableconvert's bytes for the same switches: .tab (the table), .npy
 * (numpy: the entries, or with the field kind the float32 sources), .flo
 * (the Middlebury optical flow), .png (a 16-bit ST map, or with a
 * displacement scale a displacement map). The switches are an opaque
 * handle of their own, made with tableconvert's defaults. */
#ifndef VELUMIR_FORMATS_H
#define VELUMIR_FORMATS_H

#include <stddef.h>

#include "animation.h"
#include "status.h"
#include "table.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct velumir_conversion velumir_conversion;

/* New switches: -k entries, rows upright, no displacement map, -w wrap,
 * -r nearest, -s 1. */
VELUMIR_API velumir_status velumir_conversion_new(velumir_conversion** conversion);

/* What a .npy written holds (-k): "entries" or "field". */
VELUMIR_API velumir_status velumir_conversion_set_kind(velumir_conversion* conversion, const char* word);

/* The picture-like forms in file order, row 0 first (-t), when not 0. */
VELUMIR_API velumir_status velumir_conversion_set_file_order(velumir_conversion* conversion, int file_order);

/* A .png is a displacement map of this scale (-d), a plain decimal number
 * above 0 and at most 32768; null: an ST map. */
VELUMIR_API velumir_status velumir_conversion_set_displacement(velumir_conversion* conversion, const char* scale);

/* The edge rule (-w), the rounding (-r) and the seed (-s) of the sources
 * a field gives, as tableconvert takes their words. */
VELUMIR_API velumir_status velumir_conversion_set_edges(velumir_conversion* conversion, const char* word);

/* The rounding of a field's sources: "nearest" or "dither" (-r). */
VELUMIR_API velumir_status velumir_conversion_set_rounding(velumir_conversion* conversion, const char* word);

/* The seed of the dithering (-s). */
VELUMIR_API velumir_status velumir_conversion_set_seed(velumir_conversion* conversion, const char* word);

/* Frees the switches; null is allowed. */
VELUMIR_API void velumir_conversion_free(velumir_conversion* conversion);

/* The table of a file's `size` bytes, its format chosen by the ending of
 * `name` (a file's name, or an ending alone such as ".npy") as tableconvert
 * chooses its input's, read and rounded as tableconvert reads it. */
VELUMIR_API velumir_status velumir_conversion_read(const velumir_conversion* conversion, const void* bytes, size_t size,
                                                   const char* name, velumir_table** table);

/* The bytes of the file that tableconvert writes of the table, its format
 * chosen by the ending of `name`. */
VELUMIR_API velumir_status velumir_conversion_write(const velumir_conversion* conversion, const velumir_table* table,
                                                    const char* name, velumir_bytes** bytes);

#ifdef __cplusplus
}
#endif

#endif
