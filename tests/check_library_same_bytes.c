/* The C library's side of the same-bytes table (check_library_cases.txt):
 * every case's call through libvelumir, its output written into a folder
 * as CASE_NUMBER.out (from 1, in the file's order): a table, an
 * animation's file, or its frames' pixels, for check_library_same_bytes.py
 * to compare with the programs' files.
 *
 *   check_library_same_bytes CASES_FILE FOLDER FIXTURES
 *
 * FIXTURES is the folder of the inputs the calls name: picture.png,
 * first.png, second.png, clip.mp4 and the effect files.
 *
 * Plain C99, so that the public headers are held to C too. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <velumir/velumir.h>

/* An x and a y anywhere in the word each add their flag, so "xy" gives both, and a word with
   neither letter gives VELUMIR_SLOW_NONE. */
static int slowing_of(const char* word) {
    int slowing = VELUMIR_SLOW_NONE;
    if (strchr(word, 'x') != NULL) slowing |= VELUMIR_SLOW_X;
    if (strchr(word, 'y') != NULL) slowing |= VELUMIR_SLOW_Y;
    return slowing;
}

/* main sets both before the first call runs. picture holds the full path of picture.png, and being
   static it stays valid when run_math and switches_of hand it on as a pointer. */
static const char* fixtures = NULL;
static char picture[4096];

static velumir_status run_table_call(char** words, int count, velumir_table** table);
static velumir_status named_table(const char* name, velumir_table** table);
static int save(const char* name, const void* data, size_t size);

/* A fixture's file by the name a call gives it. */
static const char* fixture(const char* name, char* path, size_t size) {
    /* "clip" gives FIXTURES/clip.mp4 and any other name a .png, as in FIXTURES/first.png. The
       caller owns the buffer and gets it back as the result. */
    snprintf(path, size, "%s/%s%s", fixtures, name, strcmp(name, "clip") == 0 ? ".mp4" : ".png");
    return path;
}

/* tablegen's table of a call's words: its own options. */
static velumir_status run_effect(char** words, int count, velumir_table** table) {
    velumir_effect* effect = NULL;
    velumir_status status = velumir_effect_new(&effect);
    /* The words after "effect" go in pairs of option and value; the bound i + 1 < count leaves out
       a last option without a value. The first option refused ends the loop, and its status is
       what the caller gets. */
    for (int i = 1; i + 1 < count && status == VELUMIR_OK; i += 2) {
        const char* option = words[i];
        const char* value = words[i + 1];
        char path[4096];
        if (strcmp(option, "-e") == 0) status = velumir_effect_add_statements(effect, value);
        if (strcmp(option, "-f") == 0) {
            /* The value already carries its ending, so the path is built here and not by
               fixture(), which would add .png. */
            snprintf(path, sizeof path, "%s/%s", fixtures, value);
            status = velumir_effect_add_file(effect, path);
        }
        if (strcmp(option, "-w") == 0) status = velumir_effect_set_edges(effect, value);
        if (strcmp(option, "-r") == 0) status = velumir_effect_set_rounding(effect, value);
        if (strcmp(option, "-s") == 0) status = velumir_effect_set_seed(effect, value);
    }
    if (status == VELUMIR_OK) status = velumir_effect_table(effect, table);
    velumir_effect_free(effect);
    return status;
}

/* tablemath's table of a call's words: the tables by name become tables
 * of memory, in their order; the picture is the fixture's. */
static velumir_status run_math(char** words, int count, velumir_table** table) {
    /* run_call stops at 16 words and the first is "math", so at most 15 words can reach these
       arrays. tables and made hold the same pointers: the first is the const list the library
       takes, the second is kept for freeing. */
    const char* kept[16];
    const velumir_table* tables[16];
    velumir_table* made[16];
    size_t kept_count = 0, table_count = 0;
    velumir_status status = VELUMIR_OK;
    for (int i = 1; i < count && status == VELUMIR_OK; ++i) {
        const char* word = words[i];
        const int named = strcmp(word, "storm") == 0 || strcmp(word, "smoke") == 0 || strcmp(word, "space") == 0;
        velumir_table* found = NULL;
        if (named) {
            status = strcmp(word, "storm") == 0 ? named_table("storm", &found)
                     : strcmp(word, "smoke") == 0 ? velumir_smoke_table(VELUMIR_DEFAULT_SPEED, VELUMIR_DEFAULT_RANDOMNESS, &found)
                                                  : velumir_space_table(VELUMIR_DEFAULT_SPEED, VELUMIR_DEFAULT_RANDOMNESS, 0, &found);
        } else if (velumir_table_of_word(word, &found) != VELUMIR_OK) {
            /* A word that makes no table is no failure: it is kept as it stands for
               velumir_math_table, and status stays VELUMIR_OK. Only "picture" changes, into the
               fixture's path. */
            kept[kept_count++] = strcmp(word, "picture") == 0 ? picture : word;
            continue;
        }
        made[table_count] = found;
        tables[table_count++] = found;
    }
    /* Words and tables go over as two separate lists, each in the call's order. The tables must
       outlive this call, so they are freed after it. */
    if (status == VELUMIR_OK) status = velumir_math_table(kept, kept_count, tables, table_count, table);
    for (size_t i = 0; i < table_count; ++i) velumir_table_free(made[i]);
    return status;
}

/* tableconvert's switches from a call's words. */
static velumir_status conversion_of(char** words, int count, velumir_conversion* conversion) {
    velumir_status status = VELUMIR_OK;
    /* The walk goes one word at a time, because -t has no value while the others take the next
       word. With "-t -d 8" the first step sets the file order, the second passes "8" as the
       displacement, and the third matches no switch. A switch that comes last gets an empty value. */
    for (int i = 0; i < count && status == VELUMIR_OK; ++i) {
        const char* value = i + 1 < count ? words[i + 1] : "";
        if (strcmp(words[i], "-t") == 0) status = velumir_conversion_set_file_order(conversion, 1);
        if (strcmp(words[i], "-k") == 0) status = velumir_conversion_set_kind(conversion, value);
        if (strcmp(words[i], "-d") == 0) status = velumir_conversion_set_displacement(conversion, value);
        if (strcmp(words[i], "-w") == 0) status = velumir_conversion_set_edges(conversion, value);
        if (strcmp(words[i], "-r") == 0) status = velumir_conversion_set_rounding(conversion, value);
        if (strcmp(words[i], "-s") == 0) status = velumir_conversion_set_seed(conversion, value);
    }
    return status;
}

/* A file of another tool that a call writes, or the table of one it reads. */
static velumir_status run_format(char** words, int count, const char* name) {
    velumir_conversion* conversion = NULL;
    velumir_table* table = NULL;
    velumir_bytes* bytes = NULL;
    velumir_status status = velumir_conversion_new(&conversion);
    /* The first three words are "format", the direction and a name, so the switches start at
       words[3]; run_call has made sure that those three are there. */
    if (status == VELUMIR_OK) status = conversion_of(words + 3, count - 3, conversion);
    if (status == VELUMIR_OK && strcmp(words[1], "write") == 0) {
        status = named_table("storm", &table);
        if (status == VELUMIR_OK) status = velumir_conversion_write(conversion, table, words[2], &bytes);
        if (status == VELUMIR_OK && !save(name, velumir_bytes_data(bytes), velumir_bytes_size(bytes))) {
            status = VELUMIR_WRITE_FAILED;
        }
    } else if (status == VELUMIR_OK) {
        char path[4096];
        snprintf(path, sizeof path, "%s/%s", fixtures, words[2]);
        static unsigned char data[16 << 20];
        FILE* file = fopen(path, "rb");
        /* A file that does not open counts as one of size 0, and velumir_conversion_read then
           gives the status for it. */
        const size_t size = file != NULL ? fread(data, 1, sizeof data, file) : 0;
        if (file != NULL) fclose(file);
        status = velumir_conversion_read(conversion, data, size, words[2], &table);
        if (status == VELUMIR_OK) status = velumir_table_write(table, name);
    }
    velumir_bytes_free(bytes);
    velumir_table_free(table);
    velumir_conversion_free(conversion);
    return status;
}

/* tableflow's table of a call's words: its inputs, then its options. */
static velumir_status run_flow(char** words, int count, velumir_table** table) {
    char first[4096], second[4096];
    /* A third word that does not begin with '-' is a second input. "flow first second -a 1" passes
       both and the options from words[3]; "flow clip -a 1" passes NULL for the second and the
       options from words[2]. */
    const int two = count >= 3 && words[2][0] != '-';
    fixture(words[1], first, sizeof first);
    if (two) fixture(words[2], second, sizeof second);
    const int skipped = two ? 3 : 2;
    return velumir_flow_table(first, two ? second : NULL, (const char* const*)(words + skipped),
                              (size_t)(count - skipped), table);
}


/* The table a call names: "storm" (hurricanegen's defaults) or a word. */
static velumir_status named_table(const char* name, velumir_table** table) {
    if (strcmp(name, "storm") == 0) {
        return velumir_hurricane_table(VELUMIR_DEFAULT_SPEED, VELUMIR_DEFAULT_RANDOMNESS, VELUMIR_SLOW_Y,
                                       VELUMIR_DEFAULT_CENTER_X, VELUMIR_DEFAULT_CENTER_Y, 0, table);
    }
    return velumir_table_of_word(name, table);
}

/* tablepreview's switches from the call's words after its table. */
static velumir_status switches_of(char** words, int count, velumir_animation* animation) {
    velumir_status status = VELUMIR_OK;
    int colour = 0, flat = 0;
    for (int i = 0; i < count && status == VELUMIR_OK; ++i) {
        const char* word = words[i];
        /* The value is the text after the first '=', or empty for a bare word. The prefixes below
           are compared with their '=', so "frames=12" matches over 7 characters and passes 12. */
        const char* value = strchr(word, '=') != NULL ? strchr(word, '=') + 1 : "";
        if (strncmp(word, "frames=", 7) == 0) status = velumir_animation_set_frames(animation, atol(value));
        if (strncmp(word, "zoom=", 5) == 0) status = velumir_animation_set_zoom(animation, atoi(value));
        if (strncmp(word, "delay=", 6) == 0) status = velumir_animation_set_delay(animation, atoi(value));
        if (strncmp(word, "rate=", 5) == 0) status = velumir_animation_set_rate(animation, atoi(value));
        if (strcmp(word, "picture") == 0) status = velumir_animation_set_picture(animation, picture);
        if (strcmp(word, "top_down") == 0) status = velumir_animation_set_order(animation, VELUMIR_FILE_ORDER);
        if (strcmp(word, "still") == 0) status = velumir_animation_set_still(animation, 1);
        colour |= strcmp(word, "colour") == 0;
        flat |= strcmp(word, "flat") == 0;
    }
    /* One setter takes both colour and flat, so they are gathered over the whole walk and set
       together; their order in the call makes no difference. */
    return status == VELUMIR_OK ? velumir_animation_set_colour(animation, colour, flat) : status;
}

/* An animation's bytes or frames for a call's words. */
static velumir_status run_animation(char** words, int count, velumir_bytes** bytes) {
    velumir_table* table = NULL;
    velumir_animation* animation = NULL;
    const int frames = strcmp(words[0], "frames") == 0;
    /* "animation" has one more word than "frames" before its table, the one passed to
       velumir_animation_encode, so its table and its switches stand one place later. */
    velumir_status status = named_table(words[frames ? 1 : 2], &table);
    if (status == VELUMIR_OK) status = velumir_animation_new(&animation);
    if (status == VELUMIR_OK) status = switches_of(words + (frames ? 2 : 3), count - (frames ? 2 : 3), animation);
    if (status == VELUMIR_OK) {
        status = frames ? velumir_animation_frames(animation, table, bytes)
                        : velumir_animation_encode(animation, table, words[1], bytes);
    }
    velumir_animation_free(animation);
    velumir_table_free(table);
    return status;
}

static int save(const char* name, const void* data, size_t size) {
    FILE* file = fopen(name, "wb");
    if (file == NULL) return 0;
    const int saved = fwrite(data, 1, size, file) == size;
    /* fclose comes first in the test so that the file is closed even after a short write. Its
       result counts too, since buffered bytes may fail to be written only then. */
    return fclose(file) == 0 && saved;
}

/* The output of a call's words, saved as `name`; VELUMIR_REFUSED for a
 * call it does not know. */
static velumir_status run_call(char* call, const char* name) {
    char* words[16] = {0};
    int count = 0;
    /* strtok cuts the caller's line in place and words points into it, so the words last as long
       as that line does. */
    for (char* word = strtok(call, " \t\n"); word != NULL && count < 16; word = strtok(NULL, " \t\n")) {
        words[count++] = word;
    }
    /* Calls part here by what they make: run_format saves its own output, animation and frames
       give bytes to save, and the rest give a table for velumir_table_write. */
    if (count >= 3 && strcmp(words[0], "format") == 0) return run_format(words, count, name);
    if (count >= 2 && (strcmp(words[0], "animation") == 0 || strcmp(words[0], "frames") == 0)) {
        velumir_bytes* bytes = NULL;
        velumir_status status = run_animation(words, count, &bytes);
        if (status == VELUMIR_OK && !save(name, velumir_bytes_data(bytes), velumir_bytes_size(bytes))) {
            status = VELUMIR_WRITE_FAILED;
        }
        velumir_bytes_free(bytes);
        return status;
    }
    velumir_table* table = NULL;
    velumir_status status = VELUMIR_OK;
    if (count >= 2 && strcmp(words[0], "flow") == 0) {
        status = run_flow(words, count, &table);
    } else if (count >= 2 && strcmp(words[0], "math") == 0) {
        status = run_math(words, count, &table);
    } else if (count >= 1 && strcmp(words[0], "effect") == 0) {
        status = run_effect(words, count, &table);
    } else {
        status = run_table_call(words, count, &table);
    }
    if (status == VELUMIR_OK) status = velumir_table_write(table, name);
    velumir_table_free(table);
    return status;
}

/* The table of a generator's call; VELUMIR_REFUSED for one it does not know. */
static velumir_status run_table_call(char** words, int count, velumir_table** table) {
    /* The number of words is part of the match: "smoke 3 5" is a call, while "smoke 3" is refused. */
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
    if (argc != 4) {
        fputs("usage: check_library_same_bytes CASES_FILE FOLDER FIXTURES\n", stderr);
        return 2;
    }
    /* fixture() reads fixtures, so this must be set before picture's path is built. */
    fixtures = argv[3];
    fixture("picture", picture, sizeof picture);
    FILE* cases = fopen(argv[1], "r");
    if (cases == NULL) {
        perror(argv[1]);
        return 2;
    }
    char line[1024];
    int number = 0;
    int failures = 0;
    while (fgets(line, sizeof line, cases) != NULL) {
        /* Comments and blank lines get no number, so the output names count cases alone. */
        if (line[0] == '#' || strspn(line, " \t\n") == strlen(line)) continue;
        ++number;
        char* call = strrchr(line, '|');
        if (call == NULL) {
            fprintf(stderr, "case %d: no call\n", number);
            return 2;
        }
        char name[4096];
        snprintf(name, sizeof name, "%s/%d.out", argv[2], number);
        const velumir_status status = run_call(call + 1, name);
        /* A case that fails is reported and counted, and the next ones still run; the exit code is
           then 1. Code 2 is for wrong arguments, a cases file that does not open or a line without
           a '|'. */
        if (status != VELUMIR_OK) {
            fprintf(stderr, "case %d: %s (%s)\n", number, velumir_problem_text(), velumir_status_name(status));
            ++failures;
        }
    }
    fclose(cases);
    printf("%d cases made, %d failed\n", number - failures, failures);
    return failures == 0 ? 0 : 1;
}
