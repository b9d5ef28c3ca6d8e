/* tablegen: an effect from statements ("rot = 0.05; zoom = 1.02"), the
 * table tablegen computes for the same statements and switches, its
 * warnings and its summary line; a statement that cannot be used is a
 * problem that says where it stands (velumir_problem_line() and
 * velumir_problem_column() in status.h). */
#ifndef VELUMIR_EFFECT_H
#define VELUMIR_EFFECT_H

#include <stddef.h>

#include "status.h"
#include "table.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct velumir_effect velumir_effect;

/* A new effect without statements, with tablegen's switches: -w wrap,
 * -r nearest, -s 1. */
VELUMIR_API velumir_status velumir_effect_new(velumir_effect** effect);

/* Statements as -e gives them: the Nth text added so is "-e N" in the
 * problems. A text with a NUL byte, a byte-order mark or a line that ends
 * in a carriage return alone is refused as tablegen refuses it. */
VELUMIR_API velumir_status velumir_effect_add_statements(velumir_effect* effect, const char* text);

/* The statements of an effect file's text, read by lines, each "ORIGIN
 * line N" in the problems, as -f reads the file ORIGIN. */
VELUMIR_API velumir_status velumir_effect_add_file_text(velumir_effect* effect, const char* text, const char* origin);

/* Reads the effect file `name` as -f reads it (at most 64 KiB) and adds
 * its statements. */
VELUMIR_API velumir_status velumir_effect_add_file(velumir_effect* effect, const char* name);

/* The edge rule as -w takes it: "wrap", "clamp", "zero" or "self". */
VELUMIR_API velumir_status velumir_effect_set_edges(velumir_effect* effect, const char* word);

/* The rounding as -r takes it: "nearest" or "dither". */
VELUMIR_API velumir_status velumir_effect_set_rounding(velumir_effect* effect, const char* word);

/* The seed of rand() and of the dithering as -s takes it, a whole number
 * from 0 to 18446744073709551615 written in decimal. */
VELUMIR_API velumir_status velumir_effect_set_seed(velumir_effect* effect, const char* word);

/* Compiles the statements and computes tablegen's table of them. The
 * warnings and the summary line below are this table's from then on. */
VELUMIR_API velumir_status velumir_effect_table(velumir_effect* effect, velumir_table** table);

/* How many warnings the last table's statements gave. */
VELUMIR_API size_t velumir_effect_warning_count(const velumir_effect* effect);

/* Warning `index` (from 0) as tablegen prints it ("zoon: assigned but
 * never used; did you mean zoom?"), or null past the last. */
VELUMIR_API const char* velumir_effect_warning(const velumir_effect* effect, size_t index);

/* The last table's summary line as tablegen prints it after "Done." (the
 * cells rounded and decided by the edge rule, the motion), without a line
 * feed; "" before a table is made. */
VELUMIR_API const char* velumir_effect_summary(const velumir_effect* effect);

/* Frees the effect; null is allowed. */
VELUMIR_API void velumir_effect_free(velumir_effect* effect);

#ifdef __cplusplus
}
#endif

#endif
