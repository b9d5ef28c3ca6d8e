// The page of tablegen and tablepreview: one self-contained HTML file that
// runs the core (the statements, the edge and rounding rules, the
// animation model, the flow map) in the browser through the page's engine,
// with what the program was given written into it: the statements and
// switches of tablegen, or the table and switches of tablepreview.
#pragma once

#include <string>
#include <vector>

#include "preview_model.hpp"
#include "problem.hpp"

// The statements as the page holds them: one text computed as one -e
// ("-e 1") or, from an effect file, by lines with the file's name; and
// the words of -w, -r and -s.
struct page_effect {
    std::string text;
    std::string origin = "-e 1";
    bool by_line = false;
    std::string path;  // by lines: the effect file as a command run beside the page names it

    std::string edges = "wrap";
    std::string rounding = "nearest";
    std::string seed = "1";
};

// A table a viewer page runs, and for how many frames before the next of
// its sequence takes over (0: a table alone, which runs on).
struct page_table {
    std::string name;
    const table_entries* table = nullptr;
    long frames = 0;
};

struct page_settings {
    std::string name;                        // the table's (a sequence's) or the effect's, shown as the title
    std::vector<page_table> tables;          // tablepreview: the table, or the sequence, to run
    const page_effect* effect = nullptr;     // tablegen: the statements to compute
    row_order order = row_order::bottom_up;
    int zoom = 2;
    int frames_per_second = 25;
    double full_length = 0;                     // 0: the default of the flow map
    offset_measure measure = DEFAULT_OFFSET_MEASURE;  // of the flow map, at first
    const brightness_picture* start = nullptr;  // rows top to bottom, or none
    const colour_cells* start_colour = nullptr; // its colours, shown at first, or none
};

// False when the programs were built without emscripten: there is no
// engine, so no page.
bool page_is_built();

// What a program says, instead of writing a page, when it was built
// without one.
problem page_not_built(const char* program);

// The page, filled in; no problem when it is within its bound
// (PAGE_SIZE_LIMIT), else the page's row that says how large it would be,
// and no page.
problem studio_page(const page_settings& settings, std::string& page);

// Standard base64 with padding, as the page's atob() reads it.
std::string base64(const uint8_t* bytes, size_t size);

// A JSON string that is also safe inside a script element: no "</" (so
// no "</script"), no "<!--", no control character; every other byte as it
// is, so that text takes the room it takes.
std::string json_string(const std::string& text);
// Text for HTML: <, >, & and " as entities.
std::string html_text(const std::string& text);

struct placeholder {
    const char* name;  // as it stands in the page, @NAME@
    std::string value;
};
// Fills every placeholder in one pass over the page: what a value brings (a
// table called @DATA@.tab, data that happens to spell a name) is never read
// again, so it can neither create nor fill another placeholder.
std::string fill_placeholders(const std::string& page, const std::vector<placeholder>& values);
