/* Tables: 320 x 204 cells, one 16-bit cell index per cell naming the cell
 * whose pixel it takes (y * 320 + x; row 0 is shown at the bottom). A table
 * is an opaque handle that holds its 65280 entries in file order (row 0
 * first); its file is those entries, two bytes each, low byte first:
 * exactly 130560 bytes. */
#ifndef VELUMIR_TABLE_H
#define VELUMIR_TABLE_H

#include <stddef.h>
#include <stdint.h>

#include "status.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VELUMIR_WIDTH 320
#define VELUMIR_HEIGHT 204
#define VELUMIR_CELLS 65280
#define VELUMIR_TABLE_BYTES 130560

typedef struct velumir_table velumir_table;

/* The order of rows in an array of entries given to or taken from the
 * library. Upright is the order of pictures and of the exchange formats:
 * the first row is table row 203, the top of the display. File order is
 * the table file's: row 0 first. The functions take it as an int, and
 * refuse any other number. */
typedef enum velumir_order {
    VELUMIR_UPRIGHT = 0,
    VELUMIR_FILE_ORDER = 1
} velumir_order;

/* The table in which every cell names itself. */
VELUMIR_API velumir_status velumir_table_identity(velumir_table** table);

/* The table a word stands for wherever the programs read a table:
 * "identity", "flip-x", "flip-y", "flip-xy", "fold-x", "fold-y" or
 * "fold-xy". Any other word is refused. */
VELUMIR_API velumir_status velumir_table_of_word(const char* word, velumir_table** table);

/* A table of `count` entries (exactly 65280) in the given row order. The
 * entries are copied; any 16-bit value is kept, 65280 and above too. */
VELUMIR_API velumir_status velumir_table_from_entries(const uint16_t* entries, size_t count, int order,
                                                      velumir_table** table);

/* A table from the bytes of a table file (exactly 130560 bytes, low byte
 * first). Fewer bytes are a short input, more bytes no table. */
VELUMIR_API velumir_status velumir_table_from_bytes(const void* bytes, size_t size, velumir_table** table);

/* Reads the table file `name`, as the programs read their inputs: a path of
 * any length, links followed by the programs' rules, a pipe read once from
 * its start; a word of velumir_table_of_word() stands for its table (the
 * file ./identity is a file). A file must be exactly 130560 bytes, as
 * tablemath takes it: a shorter one is a short input, a longer one or a
 * folder cannot be used. */
VELUMIR_API velumir_status velumir_table_read(const char* name, velumir_table** table);

/* Writes the table to the file `name` whole or not at all, as every program
 * writes its outputs: made under a temporary name in the file's folder and
 * put in place once complete, an existing file keeping its permissions, a
 * link kept and the file it names replaced; on any failure nothing of the
 * new table is left and an existing file stays as it was. */
VELUMIR_API velumir_status velumir_table_write(const velumir_table* table, const char* name);

/* The table's 130560 bytes as a file holds them, into `bytes` of `size`
 * bytes (at least 130560). */
VELUMIR_API velumir_status velumir_table_to_bytes(const velumir_table* table, void* bytes, size_t size);

/* The table's entries in the given row order into `entries`, of room for
 * `count` entries (at least 65280). */
VELUMIR_API velumir_status velumir_table_get_entries(const velumir_table* table, int order,
                                                     uint16_t* entries, size_t count);

/* The table's own 65280 entries in file order, to read; valid until the
 * table is freed. Null for a null table. */
VELUMIR_API const uint16_t* velumir_table_entries(const velumir_table* table);

/* The same entries, to change in place. */
VELUMIR_API uint16_t* velumir_table_entries_to_change(velumir_table* table);

/* A copy of the table, to change apart from it. */
VELUMIR_API velumir_status velumir_table_copy(const velumir_table* table, velumir_table** copy);

/* Checks that every entry names a cell of the grid. VELUMIR_OK when each
 * does; otherwise VELUMIR_REFUSED, the problem saying how many entries are
 * 65280 or more and the first cell that holds one. `outside` (when not
 * null) is given the count either way. */
VELUMIR_API velumir_status velumir_table_check(const velumir_table* table, long* outside);

/* Frees the table; null is allowed. */
VELUMIR_API void velumir_table_free(velumir_table* table);

#ifdef __cplusplus
}
#endif

#endif
