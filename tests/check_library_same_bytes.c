/* The C library's side of the same-bytes table (check_library_cases.txt):
 * every case's call through libvelumir, its table written into a folder
 * as CASE_NUMBER.tab (from 1, in the file's order), for
 * check_library_same_bytes.py to compare with the programs' files.
 *
 *   check_library_same_bytes CASES_FILE FOLDER
 *
 * Plain C99, so that the public headers are held to C too. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <velumir/velumir.h>

static int slowing_of(const char* word) {
    int slowing = VELUMIR_SLOW_NONE;
    if (strchr(word, 'x') != NULL) slowing |= VELUMIR_SLOW_X;
    if (strchr(word, 'y') != NULL) slowing |= VELUMIR_SLOW_Y;
    return slowing;
}

/* The table of a call's words; VELUMIR_REFUSED for a call it does not know. */
static velumir_status run_call(char* call, velumir_table** table) {
    char* words[8] = {0};
    int count = 0;
    for (char* word = strtok(call, " \t\n"); word != NULL && count < 8; word = strtok(NULL, " \t\n")) {
        words[count++] = word;
    }
    if (count == 4 && strcmp(words[0], "space") == 0) {
        return velumir_space_table(atoi(words[1]), atoi(words[2]), atoi(words[3]), table);
    }
    if (count == 3 && strcmp(words[0], "smoke") == 0) {
        return velumir_smoke_table(atoi(words[1]), atoi(words[2]), table);
    }
    if (count == 7 && strcmp(words[0], "hurricane") == 0) {
        return velumir_hurricane_table(atoi(words[1]), atoi(words[2]), slowing_of(words[3]), atoi(words[4]),
                                       atoi(words[5]), atoi(words[6]), table);
    }
    return VELUMIR_REFUSED;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fputs("usage: check_library_same_bytes CASES_FILE FOLDER\n", stderr);
        return 2;
    }
    FILE* cases = fopen(argv[1], "r");
    if (cases == NULL) {
        perror(argv[1]);
        return 2;
    }
    char line[1024];
    int number = 0;
    int failures = 0;
    while (fgets(line, sizeof line, cases) != NULL) {
        if (line[0] == '#' || strspn(line, " \t\n") == strlen(line)) continue;
        ++number;
        char* call = strrchr(line, '|');
        if (call == NULL) {
            fprintf(stderr, "case %d: no call\n", number);
            return 2;
        }
        velumir_table* table = NULL;
        char name[4096];
        snprintf(name, sizeof name, "%s/%d.tab", argv[2], number);
        velumir_status status = run_call(call + 1, &table);
        if (status == VELUMIR_OK) status = velumir_table_write(table, name);
        if (status != VELUMIR_OK) {
            fprintf(stderr, "case %d: %s (%s)\n", number, velumir_problem_text(), velumir_status_name(status));
            ++failures;
        }
        velumir_table_free(table);
    }
    fclose(cases);
    printf("%d cases made, %d failed\n", number - failures, failures);
    return failures == 0 ? 0 : 1;
}
