// tablemath's operations, one row each: the words it takes and how it
// reads them, its work on tables and on fields, what it says it made, and
// its lines in the usage text. A new operation is a row here (and its
// manual entry); the reader, the run and the usage text follow the rows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "exit_status.hpp"
#include "json_answer.hpp"
#include "math_arguments.hpp"
#include "problem.hpp"
#include "table_algebra.hpp"

// One table of an operation: a table as read (entries of 65280 and above as
// they are), or a field of another tool whose sources are exact positions.
struct math_input {
    table_entries table;
    bool is_field = false;
    source_field field;
};

// What an operation counted beside its table, for its summary.
struct operation_figures {
    int compositions = 0;         // repeat
    inversion_figures inversion;  // invert
    long from_a = 0;              // mask
};

// The result, the cells an edge rule decided, and the operation's figures.
struct made_table {
    table_entries table;
    long decided = 0;
    long rounded = 0;          // cells whose source was no whole cell
    bool from_fields = false;  // a field was rounded: the summary counts those cells
    operation_figures figures;
};

// A question's answer: the lines that say it, its members in JSON, and
// whether the tables differ (compare's status).
struct math_answer {
    std::string lines;
    json_answer json;
    bool differ = false;
};

enum class operation_output {
    last_word,  // -o or the last word
    by_option,  // -o only (its number of tables is open: a last word is a table)
    none,       // it answers a question instead
};

// Reads the operation's i-th table: false after saying why it cannot.
using input_reader = std::function<bool(const std::string& name, math_input& input)>;

struct math_operation {
    const char* word;
    const char* arguments;  // its words in the usage text, after its own
    const char* summary;    // what it does, in the usage text
    int tables;             // the tables it takes; -1: two or more
    int words_before;       // words before the tables (a number, an axis, a picture)
    const char* takes;      // those words in a sentence ("a share"), or null: what words that do not fit lack
    operation_output output;
    bool reads_picture;     // its first word names a mask picture, which -s and -t concern
    // Its words before the tables into the request, or the problem.
    problem (*read_words)(char** words, math_request& request);
    // The work, by the kind of the operation: tables composed as they are
    // read; or on the tables held, in the grid with their marks (and, where
    // there is on_fields, on exact positions when an input is a field;
    // without it a field is rounded into a table first); or a question
    // answered about the tables as they are.
    bool (*as_read)(const math_request& request, const input_reader& read, made_table& made);
    // (The tables are the operation's to use up: its result may take one's memory.)
    void (*on_tables)(const math_request& request, std::vector<table_entries>& tables,
                      const std::vector<edge_marks>& marks, const std::vector<uint8_t>& grey, made_table& made);
    source_field (*on_fields)(const math_request& request, const std::vector<source_field>& fields,
                              const std::vector<uint8_t>& grey, operation_figures& figures);
    math_answer (*answer)(const math_request& request, const std::vector<table_entries>& tables);
    // What was made, in words: the line after "Done.", before the counts;
    // and its figures as members of the run's JSON object (or null).
    std::string (*made_words)(const math_request& request, const operation_figures& figures);
    void (*made_json)(const math_request& request, const operation_figures& figures, json_answer& answer);
    const program_statuses* statuses;  // compare answers as cmp does
};

// Every operation, one row each, in the usage text's order.
const std::vector<math_operation>& math_operations();
const math_operation* operation_of_word(const char* word);

// "then, repeat, ... or period".
std::string operation_list();
// What the operation takes, for the refusal of words that do not fit: "a
// share, two tables and an output", or with -o "a share and two tables
// (the output by -o)".
std::string operands_wanted(const math_operation& operation, bool gave_output);
// The help's lines of the operations.
std::string operation_usage();

// The statuses of the request's operation (the rule's until it is known).
const program_statuses& statuses_of(const math_request& request);

// The table of the inputs held whole: each brought into the grid by the
// edge rule, the operation done on exact positions when an input is a
// field and the operation can, otherwise on tables (a field rounded once
// into one first).
made_table make_table(const math_request& request, std::vector<math_input>& inputs, const std::vector<uint8_t>& grey);
// A question about the inputs as they are, a field rounded once first.
math_answer answer_question(const math_request& request, std::vector<math_input>& inputs);

// The run's object for --json: what was asked (the operation, its words,
// the inputs, the edge rule) and, for a table made, the output, what was
// made in words and in its figures and the cells an edge rule decided and
// rounded; for a question, its answer.
std::string made_json(const math_request& request, const made_table& made);
std::string answer_json(const math_request& request, const math_answer& answer);
