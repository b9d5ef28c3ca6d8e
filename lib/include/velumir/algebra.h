/* tablemath: the algebra of tables (then, repeat, invert, mirror, shift,
 * scale, blend, mask) and its questions (compare, period), with tablemath's
 * bytes and words for the same operation, on tables in memory. */
#ifndef VELUMIR_ALGEBRA_H
#define VELUMIR_ALGEBRA_H

#include <stddef.h>

#include "animation.h"
#include "status.h"
#include "table.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The table tablemath makes by `words`: its command line after the
 * program's name, without the output (its options, the operation and the
 * operation's words: {"-w", "clamp", "shift", "5", "-3"}, {"mirror", "x"},
 * {"-s", "7", "mask", "disc.png"}), read and refused as tablemath reads
 * it, with the `count` tables in memory after them in the operation's
 * order, as its table files would be, each named "(table N)" from 1. A
 * table word of tablemath's (identity, a flip, a fold) or a table file may
 * stand among the words too. A mask picture is read as tablemath reads it. */
VELUMIR_API velumir_status velumir_math_table(const char* const* words, size_t word_count,
                                              const velumir_table* const* tables, size_t count,
                                              velumir_table** table);

/* The answer of a question of tablemath's (compare, period) in the same
 * way: the lines it prints (a table of memory named "(table N)"), and
 * `differ` (when not null) 1 when compare finds the tables different, as
 * its status says. */
VELUMIR_API velumir_status velumir_math_answer(const char* const* words, size_t word_count,
                                               const velumir_table* const* tables, size_t count,
                                               velumir_bytes** lines, int* differ);

/* After how many frames the table's animation repeats, whatever the start
 * picture: from frame `lead_in` on, every `cycle` frames, both exact
 * decimal texts (a cycle may have hundreds of digits), as tablemath's
 * period says them. */
VELUMIR_API velumir_status velumir_table_period(const velumir_table* table, velumir_bytes** lead_in,
                                                velumir_bytes** cycle);

/* tablemath compare's figures: the cells whose entries differ, the mean
 * and longest distance between the cells those entries name, the first
 * differing cell (-1 when none differs). */
VELUMIR_API velumir_status velumir_table_compare(const velumir_table* a, const velumir_table* b, long* differing,
                                                 double* mean_distance, double* longest_distance, long* first);

#ifdef __cplusplus
}
#endif

#endif
