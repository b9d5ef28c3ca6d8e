/* The C library's calls and refusals: every status with the programs'
 * words and its kind's name, the row orders, tables written whole or not
 * at all, and the generators' bytes whatever the threads.
 *
 *   check_library_calls SCRATCH_FOLDER
 *
 * Plain C99 over the public headers alone. */
#define _POSIX_C_SOURCE 200809L
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <velumir/velumir.h>

/* Raised by CHECK and turned into the exit status by main. It has no lock: the generator threads
   do not use CHECK but hand their counts back to the main thread. */
static int failures = 0;
static char scratch[2048];

/* A failed check is printed and counted, and the run goes on. The message's arguments are
   evaluated only after the condition has failed, so a velumir_problem_text() among them tells of
   the call made in the condition. */
#define CHECK(condition, ...)                                      \
    do {                                                           \
        if (!(condition)) {                                        \
            fprintf(stderr, "%s:%d: ", __FILE__, __LINE__);       \
            fprintf(stderr, __VA_ARGS__);                          \
            fputc('\n', stderr);                                   \
            ++failures;                                            \
        }                                                          \
    } while (0)

/* Four buffers are used in turn, so a path holds until the fourth call after its own, which
   overwrites it. Callers need no free, but must not keep a path for longer, nor call this from
   several threads. */
static const char* path_of(const char* name) {
    static char paths[4][4096];
    static int next = 0;
    char* path = paths[next++ % 4];
    snprintf(path, 4096, "%s/%s", scratch, name);
    return path;
}

/* Byte i holds i modulo 256, so the content at any place is known without reading the file back;
   check_reading relies on this for the entry it looks at. */
static void write_bytes(const char* name, size_t size) {
    FILE* file = fopen(name, "wb");
    for (size_t i = 0; i < size; ++i) fputc((int)(i & 0xFF), file);
    fclose(file);
}

/* The status, the kind's name and the text of the last problem, as one. */
static void expect_problem(velumir_status status, velumir_status expected, const char* kind, const char* text) {
    /* The call under test runs while this function's arguments are evaluated, so the problem read
       here is the one that call left. The texts are compared whole, which makes any change of
       wording a failure. */
    CHECK(status == expected, "status %s, expected %s", velumir_status_name(status), velumir_status_name(expected));
    CHECK(strcmp(velumir_problem_kind_name(), kind) == 0, "kind %s, expected %s", velumir_problem_kind_name(), kind);
    CHECK(strcmp(velumir_problem_text(), text) == 0, "text \"%s\", expected \"%s\"", velumir_problem_text(), text);
}

/* Each row makes a file of the given size, or none, and names the problem that reading it must
   leave. The empty name yields the scratch folder itself with a slash behind it, for the case of a
   folder. The sizes one byte below and one byte above a table's have different statuses: too short
   is VELUMIR_INPUT_SHORT, too long VELUMIR_CANNOT_USE. */
static void check_reading(void) {
    char text[8192];
    struct {
        const char* name;
        size_t size; /* of the file made first; (size_t)-1: none */
        velumir_status status;
        const char* kind;
        const char* words; /* after the name */
    } cases[] = {
        {"missing.tab", (size_t)-1, VELUMIR_CANNOT_USE, "cannot_open", "Failed to open table file %s"},
        {"empty.tab", 0, VELUMIR_INPUT_SHORT, "table_wrong_size", "%s is no table: 0 bytes, not 130560"},
        {"short.tab", 130559, VELUMIR_INPUT_SHORT, "table_wrong_size", "%s is no table: 130559 bytes, not 130560"},
        {"long.tab", 130561, VELUMIR_CANNOT_USE, "math_table_too_long", "%s is no table: more than 130560 bytes"},
        {"", (size_t)-1, VELUMIR_CANNOT_USE, "cannot_open_folder", "Failed to open table file %s: it is a folder"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const char* name = path_of(cases[i].name);
        if (cases[i].size != (size_t)-1) write_bytes(name, cases[i].size);
        /* Set anew for each case, so that the check below shows that a refused read left the
           pointer null. */
        velumir_table* table = NULL;
        const velumir_status status = velumir_table_read(name, &table);
        /* The case's words are themselves the format: their %s takes the path just read. */
        snprintf(text, sizeof text, cases[i].words, name);
        expect_problem(status, cases[i].status, cases[i].kind, text);
        CHECK(table == NULL, "%s: a table all the same", cases[i].name);
    }
    /* A whole table reads as its entries; a word stands for its table. */
    const char* exact = path_of("exact.tab");
    write_bytes(exact, VELUMIR_TABLE_BYTES);
    velumir_table* table = NULL;
    CHECK(velumir_table_read(exact, &table) == VELUMIR_OK, "%s", velumir_problem_text());
    /* Entry 1 is made of bytes 2 and 3, which hold 2 and 3, low byte first: 2 + 3 * 256 = 0x0302. */
    CHECK(velumir_table_entries(table)[1] == 0x0302, "entry 1 is %u", velumir_table_entries(table)[1]);
    velumir_table_free(table);
    CHECK(velumir_table_read("flip-xy", &table) == VELUMIR_OK, "%s", velumir_problem_text());
    /* Flipped both ways, the first cell takes from the last one: 65280 - 1 = 65279. */
    CHECK(velumir_table_entries(table)[0] == VELUMIR_CELLS - 1, "flip-xy's first entry %u", velumir_table_entries(table)[0]);
    velumir_table_free(table);
    expect_problem(velumir_table_of_word("flip-z", &table), VELUMIR_REFUSED, "no_table_word",
                   "flip-z stands for no table: the words are identity, flip-x, flip-y, flip-xy, fold-x, fold-y and fold-xy");
}

static void check_bytes_and_orders(void) {
    /* Both arrays have one element more than a table needs, so the calls that give one too many
       still describe memory that exists. They are static because of their size, over 100 KB each. */
    static unsigned char bytes[VELUMIR_TABLE_BYTES + 1];
    static uint16_t entries[VELUMIR_CELLS + 1];
    velumir_table* table = NULL;
    expect_problem(velumir_table_from_bytes(bytes, VELUMIR_TABLE_BYTES - 1, &table), VELUMIR_INPUT_SHORT,
                   "table_bytes_wrong_size", "130559 bytes are no table: a table is 130560 bytes");
    expect_problem(velumir_table_from_bytes(bytes, VELUMIR_TABLE_BYTES + 1, &table), VELUMIR_CANNOT_USE,
                   "table_bytes_wrong_size", "130561 bytes are no table: a table is 130560 bytes");
    expect_problem(velumir_table_from_entries(entries, VELUMIR_CELLS + 1, VELUMIR_FILE_ORDER, &table), VELUMIR_REFUSED,
                   "table_entries_wrong_count", "65281 entries are no table: a table has 65280");
    /* Counts past a signed number's range, as the caller gave them. */
    expect_problem(velumir_table_from_bytes(bytes, SIZE_MAX, &table), VELUMIR_CANNOT_USE, "table_bytes_wrong_size",
                   "18446744073709551615 bytes are no table: a table is 130560 bytes");
    /* SIZE_MAX is far more than the array holds, so the count has to be refused before an entry is
       read. The expected number is 2^64 - 1, that of a 64-bit size_t. */
    expect_problem(velumir_table_from_entries(entries, SIZE_MAX, VELUMIR_FILE_ORDER, &table), VELUMIR_REFUSED,
                   "table_entries_wrong_count", "18446744073709551615 entries are no table: a table has 65280");
    /* The count is right here, and so are count and order in the next call, so that each call has
       a single thing to refuse. */
    expect_problem(velumir_table_from_entries(entries, VELUMIR_CELLS, 7, &table), VELUMIR_REFUSED,
                   "unknown_row_order",
                   "Unknown row order 7: the orders are 0 (upright: the first row is row 203) and 1 (file order: row 0 first)");
    expect_problem(velumir_table_from_entries(NULL, VELUMIR_CELLS, VELUMIR_UPRIGHT, &table), VELUMIR_REFUSED,
                   "nothing_given", "No entries given");

    /* Upright, the array's first row is table row 203. */
    for (int i = 0; i < VELUMIR_CELLS; ++i) entries[i] = (uint16_t)i;
    CHECK(velumir_table_from_entries(entries, VELUMIR_CELLS, VELUMIR_UPRIGHT, &table) == VELUMIR_OK, "upright");
    const uint16_t* held = velumir_table_entries(table);
    /* Rows move but their values stay: element 7 of the array's first row lands in row 203, at
       64960 + 7, still holding 7, and cell 5 holds 64965, from the array's last row. */
    CHECK(held[203 * 320 + 7] == 7 && held[5] == 203 * 320 + 5, "upright rows: %u %u", held[203 * 320 + 7], held[5]);
    static uint16_t back[VELUMIR_CELLS];
    /* Reading in the order that was used for giving undoes the turning of the rows; the file order
       read below shows them as the table holds them. */
    CHECK(velumir_table_get_entries(table, VELUMIR_UPRIGHT, back, VELUMIR_CELLS) == VELUMIR_OK, "entries back");
    CHECK(memcmp(back, entries, sizeof back) == 0, "upright entries come back as given");
    CHECK(velumir_table_get_entries(table, VELUMIR_FILE_ORDER, back, VELUMIR_CELLS) == VELUMIR_OK, "file order");
    CHECK(back[0] == 203 * 320 && back[203 * 320] == 0, "file order: %u %u", back[0], back[203 * 320]);
    CHECK(velumir_table_to_bytes(table, bytes, VELUMIR_TABLE_BYTES) == VELUMIR_OK, "bytes");
    /* The first entry is 203 * 320 = 64960 = 253 * 256 + 192, so the bytes are 192 and then 253. */
    CHECK(bytes[0] == (203 * 320) % 256 && bytes[1] == (203 * 320) / 256, "low byte first: %u %u", bytes[0], bytes[1]);
    velumir_table_free(table);

    /* A table whose entries name no cell is a table all the same, which the check refuses. */
    for (int i = 0; i < VELUMIR_CELLS; ++i) entries[i] = (uint16_t)i;
    /* 65280 is the first value past the last cell, 65279, and 65535 the largest an entry can hold:
       both ends of the range that names no cell. */
    entries[5] = 65280;
    entries[9] = 65535;
    CHECK(velumir_table_from_entries(entries, VELUMIR_CELLS, VELUMIR_FILE_ORDER, &table) == VELUMIR_OK, "outside");
    long outside = 0;
    expect_problem(velumir_table_check(table, &outside), VELUMIR_REFUSED, "table_names_no_cell",
                   "2 entries name no cell (65280 or more), the first that of cell 5");
    /* The count is given even though the check refuses the table. */
    CHECK(outside == 2, "outside %ld", outside);
    /* A call that goes well leaves the last problem as it was. */
    velumir_table* copy = NULL;
    CHECK(velumir_table_copy(table, &copy) == VELUMIR_OK, "copy");
    /* This holds only while no call between the refused check and here fails, since a failure
       would replace the problem. */
    CHECK(strcmp(velumir_problem_kind_name(), "table_names_no_cell") == 0, "the last problem is kept");
    velumir_table_entries_to_change(copy)[5] = 5;
    velumir_table_entries_to_change(copy)[9] = 9;
    CHECK(velumir_table_check(copy, &outside) == VELUMIR_OK && outside == 0, "changed in place");
    /* The change made through the copy must not show in the table it came from. */
    CHECK(velumir_table_entries(table)[5] == 65280, "a copy is apart");
    velumir_table_free(copy);
    velumir_table_free(table);
}

/* Counts hidden names too, so a temporary file left behind by a write would show. Gives -1 when no
   number could be read. The folder stands in single quotes in the command, so its name may hold
   spaces but no single quote. */
static int folder_entries(const char* folder) {
    char command[4200];
    snprintf(command, sizeof command, "ls -A '%s' | wc -l", folder);
    FILE* listing = popen(command, "r");
    int count = -1;
    if (fscanf(listing, "%d", &count) != 1) count = -1;
    pclose(listing);
    return count;
}

static void check_writing(void) {
    velumir_table* table = NULL;
    CHECK(velumir_smoke_table(100, 70, &table) == VELUMIR_OK, "smoke");
    /* The folder no-folder is not made, so the output cannot be created at all. */
    const char* missing = path_of("no-folder/out.tab");
    char text[8192];
    snprintf(text, sizeof text, "Failed to create output file %s", missing);
    expect_problem(velumir_table_write(table, missing), VELUMIR_CANNOT_USE, "failed_to_create", text);
    /* /dev/full opens like a file and then refuses each write for lack of space, which reaches the
       failure after creation. */
    expect_problem(velumir_table_write(table, "/dev/full"), VELUMIR_WRITE_FAILED, "write_failed",
                   "Error while writing to output file (disk full?)");

    /* Past the file-size limit a write fails, and the old file stays as it
     * was, with nothing left beside it. */
    char folder[4096];
    snprintf(folder, sizeof folder, "%s/limited", scratch);
    mkdir(folder, 0755);
    char old[4200];
    snprintf(old, sizeof old, "%s/old.tab", folder);
    write_bytes(old, 100);
    /* The signal's default action would end the process at the limit; ignored, it lets the write
       return an error that the library can report. */
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit before;
    getrlimit(RLIMIT_FSIZE, &before);
    struct rlimit limit = before;
    /* Only the soft limit is lowered, so the process may raise it again without privileges. 4096
       bytes are enough for the 100-byte file but not for a table of 130560. */
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    const velumir_status status = velumir_table_write(table, old);
    /* Restored before any check, so that the limit touches neither messages going to a file nor
       the whole write further down. */
    setrlimit(RLIMIT_FSIZE, &before);
    CHECK(status == VELUMIR_WRITE_FAILED, "over the limit: %s", velumir_status_name(status));
    struct stat kept;
    CHECK(stat(old, &kept) == 0 && kept.st_size == 100, "the old file is as it was");
    /* One entry is old.tab itself; a second would be a remnant of the failed write. */
    CHECK(folder_entries(folder) == 1, "%d entries left in the folder", folder_entries(folder));

    /* A whole write replaces it. */
    CHECK(velumir_table_write(table, old) == VELUMIR_OK, "%s", velumir_problem_text());
    CHECK(stat(old, &kept) == 0 && kept.st_size == VELUMIR_TABLE_BYTES, "written whole");
    velumir_table_free(table);
}

/* The generators draw from one random source: threads at once must each
 * get the programs' bytes. */
static uint16_t reference[VELUMIR_CELLS];

/* Runs in four threads at once, each making the same table 100 times and comparing it with
   reference, which is filled before the threads start and only read from then on. It returns a
   count it has allocated; the thread that joins frees it. */
static void* generate_often(void* unused) {
    (void)unused;
    int* differing = malloc(sizeof *differing);
    *differing = 0;
    for (int round = 0; round < 100; ++round) {
        velumir_table* table = NULL;
        /* The status is tested first, so the entries are compared only when a table was made. */
        if (velumir_hurricane_table(200, 100, VELUMIR_SLOW_X, 160, 102, 0, &table) != VELUMIR_OK ||
            memcmp(velumir_table_entries(table), reference, sizeof reference) != 0) {
            ++*differing;
        }
        velumir_table_free(table);
    }
    return differing;
}

static void check_generators(void) {
    velumir_table* table = NULL;
    /* Slowings are two flags, 1 and 2, with 3 for both, so 4 is the first value that means
       nothing. */
    expect_problem(velumir_hurricane_table(100, 70, 4, 106, 92, 0, &table), VELUMIR_REFUSED, "unknown_slowing",
                   "Unknown slowing 4: the slowings are 0 (none), VELUMIR_SLOW_X (1), VELUMIR_SLOW_Y (2) and both (3)");
    expect_problem(velumir_space_table(100, 70, 0, NULL), VELUMIR_REFUSED, "nothing_given", "No place for the table given");
    /* These arguments must stay the same as those in generate_often, or all its tables would count
       as different. */
    CHECK(velumir_hurricane_table(200, 100, VELUMIR_SLOW_X, 160, 102, 0, &table) == VELUMIR_OK, "hurricane");
    memcpy(reference, velumir_table_entries(table), sizeof reference);
    velumir_table_free(table);
    pthread_t threads[4];
    /* All four are started before the first is joined, so that their calls can overlap; joining
       each at once would run them one after another. */
    for (int i = 0; i < 4; ++i) pthread_create(&threads[i], NULL, generate_often, NULL);
    for (int i = 0; i < 4; ++i) {
        void* differing = NULL;
        pthread_join(threads[i], &differing);
        CHECK(*(int*)differing == 0, "thread %d: %d tables differ", i, *(int*)differing);
        free(differing);
    }
}

/* An effect's table, warnings and summary; a refusal's place in its text. */
static void check_effects(void) {
    velumir_effect* effect = NULL;
    velumir_table* table = NULL;
    CHECK(velumir_effect_new(&effect) == VELUMIR_OK, "effect");
    /* The misspelt zoon is on purpose: the table is still made, and the name shows up as a
       warning. */
    CHECK(velumir_effect_add_statements(effect, "zoon = 2\nrot = 0.01") == VELUMIR_OK, "statements");
    CHECK(velumir_effect_table(effect, &table) == VELUMIR_OK, "%s", velumir_problem_text());
    /* With one warning the only index is 0, so index 1 is past the end and gives null. */
    CHECK(velumir_effect_warning_count(effect) == 1 && velumir_effect_warning(effect, 1) == NULL, "one warning");
    CHECK(strcmp(velumir_effect_warning(effect, 0), "zoon: assigned but never used; did you mean zoom?") == 0, "%s",
          velumir_effect_warning(effect, 0));
    /* Compares just the 15 characters of the label, leaving the figures after it free. */
    CHECK(strncmp(velumir_effect_summary(effect), "Cells wrapped: ", 15) == 0, "summary: %s", velumir_effect_summary(effect));
    velumir_table_free(table);
    /* Cleared so that the check for no table after the refusal does not see the freed pointer. */
    table = NULL;
    CHECK(velumir_effect_add_file_text(effect, "zoom = 1\n\n# a comment\nrot = cos(\n", "mine.eff") == VELUMIR_OK, "file");
    const char* head = "Unexpected end of expression at position 11 of mine.eff line 4: ";
    CHECK(velumir_effect_table(effect, &table) == VELUMIR_REFUSED, "refused");
    CHECK(strcmp(velumir_problem_kind_name(), "statement_refused_by_library") == 0, "%s", velumir_problem_kind_name());
    /* tablegen's two lines: the caret under the place once "*** " leads. */
    const char* text = velumir_problem_text();
    const char* caret = strchr(text, '^');
    CHECK(strncmp(text, head, strlen(head)) == 0 && strncmp(text + strlen(head), "rot = cos(\n", 11) == 0, "%s", text);
    /* The caret's distance from the first line break is its column in the second line: 4 for "***
       ", 64 for the head and 10 for "rot = cos(", together 78. The null test comes first because
       the subtraction needs a caret. */
    CHECK(caret != NULL && (size_t)(caret - strchr(text, '\n') - 1) == 4 + strlen(head) + 10, "%s", text);
    /* The column counts from 0 and the position in the text from 1: the end of the ten characters
       is column 10 and position 11. */
    CHECK(velumir_problem_line() == 4 && velumir_problem_column() == 10, "line %d, column %d", velumir_problem_line(),
          velumir_problem_column());
    CHECK(table == NULL, "no table of a refused statement");
    expect_problem(velumir_effect_set_rounding(effect, "up"), VELUMIR_REFUSED, "unknown_rounding",
                   "Unknown rounding \"up\" for -r: nearest or dither");
    CHECK(velumir_problem_line() == 0, "a switch stands in no text");
    velumir_effect_free(effect);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("usage: check_library_calls SCRATCH_FOLDER\n", stderr);
        /* Wrong usage ends with 2, apart from the 1 of failed checks. */
        return 2;
    }
    snprintf(scratch, sizeof scratch, "%s", argv[1]);
    /* Has to come before the other checks, since the first refusal leaves a problem that later
       calls keep. */
    CHECK(strcmp(velumir_problem_kind_name(), "none") == 0 && velumir_problem_text()[0] == '\0', "no problem yet");
    CHECK(strcmp(velumir_status_name(VELUMIR_NO_MEMORY), "no_memory") == 0, "status names");
    check_reading();
    check_bytes_and_orders();
    check_writing();
    check_generators();
    check_effects();
    /* The whole program counts as one test in this line, however many checks it makes or fails. */
    printf("%s\n", failures == 0 ? "1 passed, 0 failed" : "0 passed, 1 failed");
    return failures == 0 ? 0 : 1;
}
