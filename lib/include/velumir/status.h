/* What every call of the library returns, and the words of the last
 * problem. Each function of the library returns a velumir_status: VELUMIR_OK
 * when it did what it was asked, otherwise the kind of outcome, and then
 * velumir_problem_text() says why in the words the programs print after
 * "*** ". The numbers of the statuses stay the same in every version of the
 * library that keeps its soname. */
#ifndef VELUMIR_STATUS_H
#define VELUMIR_STATUS_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define VELUMIR_API __attribute__((visibility("default")))
#else
#define VELUMIR_API
#endif

typedef enum velumir_status {
    VELUMIR_OK = 0,           /* done: the table made, the file written, the question answered */
    VELUMIR_REFUSED = 1,      /* an argument cannot be used: a word, a number, an order */
    VELUMIR_CANNOT_USE = 2,   /* an input or an output cannot be used: missing, unreadable, not creatable */
    VELUMIR_INPUT_SHORT = 3,  /* an input ended before its last entry */
    VELUMIR_WRITE_FAILED = 4, /* the output could not be written whole; nothing of it is left */
    VELUMIR_NO_MEMORY = 5     /* the memory for the work could not be had */
} velumir_status;

/* The status's name: "ok", "refused", "cannot_use", "input_short",
 * "write_failed", "no_memory"; "unknown" for any other number. */
VELUMIR_API const char* velumir_status_name(int status);

/* The text of the last problem on the calling thread, as the programs print
 * it after "*** " (a second line after "\n*** " where there is a cause; for
 * a statement, the statement and a line with a caret under the place, as
 * tablegen prints them), without a final line feed; "" when no call on
 * this thread has failed. A call that succeeds leaves it as it was. Valid
 * until the thread's next call into the library. */
VELUMIR_API const char* velumir_problem_text(void);

/* The name of the last problem's kind on the calling thread: a stable word
 * such as "cannot_open", "table_wrong_size" or "failed_to_create", which a
 * caller may test for; "none" when no call on this thread has failed. */
VELUMIR_API const char* velumir_problem_kind_name(void);

/* Where the last problem on the calling thread stands in a text of
 * statements (an effect's): the line of the text that holds it, from 1,
 * 0 when it concerns no statement. */
VELUMIR_API int velumir_problem_line(void);

/* The place in that line in bytes, from 0; -1 for the whole line. */
VELUMIR_API int velumir_problem_column(void);

#ifdef __cplusplus
}
#endif

#endif
