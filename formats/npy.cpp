// numpy's .npy format: the magic, a version, a header that is a Python
// dict literal, then the data. The header is read as numpy reads it, by a
// parser of the few Python literals it can hold: anything numpy would not
// load is refused, and so is anything merely unusual (escapes, comments,
// Python 2 long numbers, non-ASCII bytes).
#include <cmath>
#include <memory>

#include "format_parts.hpp"

namespace {

// numpy refuses longer headers unless the file is fully trusted.
constexpr size_t NUMPY_MAX_HEADER = 10000;
constexpr int MAX_NESTING = 32;  // Python itself refuses deeper nesting soon after

// A Python literal as the header can hold it.
struct literal {
    enum class kind { string, integer, boolean, none, tuple, list, dict } what = kind::none;
    std::string text;   // string: its characters; otherwise its spelling in the header
    long long number = 0;
    bool too_large = false;  // integer: more digits than any shape needs
    bool truth = false;
    std::vector<literal> items;  // tuple, list; dict: key, value, key, value...
};

struct literal_reader {
    const std::string& text;
    size_t at = 0;
    int depth = 0;

    void skip_space() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) ++at;
    }
    bool take(char c) {
        skip_space();
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    bool word_character(size_t i) const {
        if (i >= text.size()) return false;
        const char c = text[i];
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.';
    }

    bool string_value(literal& out) {
        const char quote = text[at++];
        const size_t start = at;
        while (at < text.size() && text[at] != quote) {
            if (text[at] == '\\') return false;  // escapes: never needed, so not taken
            ++at;
        }
        if (at == text.size()) return false;
        out.what = literal::kind::string;
        out.text = text.substr(start, at - start);
        ++at;
        return true;
    }

    bool integer_value(literal& out) {
        const size_t start = at;
        if (text[at] == '-') ++at;
        const size_t digits = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        const size_t count = at - digits;
        // Python takes no leading zeros ("0204" is no number); a suffix
        // (L, j, e, x, _) or a point makes some other number.
        if (count == 0 || (count > 1 && text[digits] == '0') || word_character(at)) return false;
        out.what = literal::kind::integer;
        out.text = text.substr(start, at - start);
        out.too_large = count > 18;
        if (!out.too_large) out.number = std::stoll(out.text);
        return true;
    }

    bool name_value(literal& out) {
        const size_t start = at;
        while (word_character(at)) ++at;
        const std::string name = text.substr(start, at - start);
        out.text = name;
        if (name == "True" || name == "False") {
            out.what = literal::kind::boolean;
            out.truth = name == "True";
            return true;
        }
        out.what = literal::kind::none;
        return name == "None";
    }

    // The items up to `close`, separated by commas, a last comma allowed;
    // in a dict each item is key: value. Whether a comma was seen tells a
    // tuple from a value in parentheses.
    bool items_until(char close, bool pairs, literal& out, bool& saw_comma) {
        saw_comma = false;
        if (take(close)) return true;
        while (true) {
            literal item;
            if (!value(item)) return false;
            out.items.push_back(std::move(item));
            if (pairs) {
                if (!take(':')) return false;
                literal paired;
                if (!value(paired)) return false;
                out.items.push_back(std::move(paired));
            }
            if (take(close)) return true;
            if (!take(',')) return false;
            saw_comma = true;
            if (take(close)) return true;
        }
    }

    bool value(literal& out) {
        skip_space();
        if (at >= text.size() || ++depth > MAX_NESTING) return false;
        const char c = text[at];
        bool read = false;
        bool saw_comma = false;
        if (c == '\'' || c == '"') {
            read = string_value(out);
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            read = integer_value(out);
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            read = name_value(out);
        } else if (c == '(' || c == '[' || c == '{') {
            ++at;
            const char close = c == '(' ? ')' : c == '[' ? ']' : '}';
            out.what = c == '(' ? literal::kind::tuple : c == '[' ? literal::kind::list : literal::kind::dict;
            read = items_until(close, c == '{', out, saw_comma);
            // (x) is x itself, not a tuple of one.
            if (read && c == '(' && out.items.size() == 1 && !saw_comma) {
                literal inner = std::move(out.items[0]);
                out = std::move(inner);
            }
        }
        --depth;
        return read;
    }
};

// Printable ASCII and the white space numpy's own headers use: anything
// else (NUL, other control characters, non-ASCII bytes) is refused.
bool plain_header_text(const std::string& text) {
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!(u == '\t' || u == '\n' || (u >= 0x20 && u < 0x7f))) return false;
    }
    return true;
}

// A problem of the header, of the kind alone.
problem header_problem(problem_kind kind) {
    problem found;
    found.kind = kind;
    return found;
}

// A key that numpy does not take, as the header spells it ("'note'"), cut
// to a reasonable length for a message; containers are keys that are no
// string.
problem key_problem(const literal& key, bool twice) {
    if (key.what == literal::kind::tuple || key.what == literal::kind::list || key.what == literal::kind::dict) {
        return header_problem(problem_kind::npy_key_no_string);
    }
    problem found = header_problem(twice ? problem_kind::npy_key_twice : problem_kind::npy_key_not_taken);
    found.word = key.what == literal::kind::string ? "'" + key.text + "'" : key.text;
    if (found.word.size() > 40) found.word = found.word.substr(0, 37) + "...";
    return found;
}

struct npy_header {
    std::string descr;
    bool fortran_order = false;
    std::vector<long long> shape;
};

// The three keys numpy writes, each once, and nothing else.
problem find_keys(const literal& top, const literal*& descr, const literal*& fortran, const literal*& shape) {
    for (size_t i = 0; i < top.items.size(); i += 2) {
        const literal& key = top.items[i];
        const literal** slot = nullptr;
        if (key.what == literal::kind::string) {
            if (key.text == "descr") slot = &descr;
            if (key.text == "fortran_order") slot = &fortran;
            if (key.text == "shape") slot = &shape;
        }
        if (slot == nullptr || *slot != nullptr) return key_problem(key, slot != nullptr);
        *slot = &top.items[i + 1];
    }
    if (descr == nullptr) return header_problem(problem_kind::npy_no_data_type);
    if (fortran == nullptr) return header_problem(problem_kind::npy_no_fortran_order);
    if (shape == nullptr) return header_problem(problem_kind::npy_no_shape);
    return no_problem();
}

problem parse_npy_header(const std::string& text, npy_header& header) {
    if (!plain_header_text(text)) return header_problem(problem_kind::npy_header_unreadable);
    literal_reader reader{text};
    // numpy's reader strips leading spaces and tabs, and a dict may be
    // followed by white space only.
    while (reader.at < text.size() && (text[reader.at] == ' ' || text[reader.at] == '\t')) ++reader.at;
    literal top;
    if (text.empty() || text[reader.at] == '\n' || !reader.value(top)) {
        return header_problem(problem_kind::npy_header_unreadable);
    }
    reader.skip_space();
    if (reader.at != text.size()) return header_problem(problem_kind::npy_header_unreadable);
    if (top.what != literal::kind::dict) return header_problem(problem_kind::npy_header_no_dictionary);
    const literal* descr = nullptr;
    const literal* fortran = nullptr;
    const literal* shape = nullptr;
    if (problem found = find_keys(top, descr, fortran, shape)) return found;
    if (shape->what != literal::kind::tuple) return header_problem(problem_kind::npy_shape_unreadable);
    for (const literal& size : shape->items) {
        if (size.what != literal::kind::integer) return header_problem(problem_kind::npy_shape_unreadable);
        if (size.too_large) return header_problem(problem_kind::npy_shape_too_large);
        header.shape.push_back(size.number);
    }
    if (fortran->what != literal::kind::boolean) return header_problem(problem_kind::npy_fortran_order_unreadable);
    header.fortran_order = fortran->truth;
    if (descr->what == literal::kind::list || descr->what == literal::kind::tuple) {
        return header_problem(problem_kind::npy_structured_type);
    }
    if (descr->what != literal::kind::string) return header_problem(problem_kind::npy_data_type_no_string);
    header.descr = descr->text;
    return no_problem();
}

std::string shape_text(const std::vector<long long>& shape) {
    std::string text = "(";
    for (size_t i = 0; i < shape.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(shape[i]);
    }
    if (shape.size() == 1) text += ",";
    return text + ")";
}

enum class npy_type { none, u2, i2, i4, f4, f8 };

npy_type type_of(const std::string& descr) {
    if (descr == "<u2") return npy_type::u2;
    if (descr == "<i2") return npy_type::i2;
    if (descr == "<i4") return npy_type::i4;
    if (descr == "<f4") return npy_type::f4;
    if (descr == "<f8") return npy_type::f8;
    return npy_type::none;
}

int item_size(npy_type type) {
    switch (type) {
        case npy_type::u2:
        case npy_type::i2: return 2;
        case npy_type::i4:
        case npy_type::f4: return 4;
        case npy_type::f8: return 8;
        case npy_type::none: break;
    }
    return 0;
}

double load_item(npy_type type, const uint8_t* p) {
    switch (type) {
        case npy_type::u2: return static_cast<double>(static_cast<uint16_t>(p[0] | p[1] << 8));
        case npy_type::i2: return static_cast<double>(static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)));
        case npy_type::i4: return static_cast<double>(static_cast<int32_t>(load_u32(p)));
        case npy_type::f4: return static_cast<double>(load_f32(p));
        case npy_type::f8: return load_f64(p);
        case npy_type::none: break;
    }
    return NAN;
}

// Entries: whole numbers 0..65535 as they are; others become positions
// that the placer rounds or gives up, so that -w and -r decide them too.
void read_entries(npy_type type, const uint8_t* p, cell_field& field) {
    const size_t size = static_cast<size_t>(item_size(type));
    field.exact = true;
    field.entries.resize(CELLS);
    bool all_whole = true;
    std::vector<double> values_read(CELLS);
    for (size_t i = 0; i < CELLS; ++i) {
        const double value = load_item(type, p + i * size);
        values_read[i] = value;
        if (value >= 0 && value <= 65535 && value == std::floor(value)) {
            field.entries[i] = static_cast<uint16_t>(value);
        } else {
            all_whole = false;
        }
    }
    if (all_whole) return;
    // A value that is not a whole number is rounded to the nearest entry;
    // one outside 0..65535 or not finite names no cell and follows the edge
    // rule as a position that is not finite does.
    start_positions(field);
    field.carries_row_204 = true;
    for (size_t i = 0; i < CELLS; ++i) {
        const double value = values_read[i];
        const double whole = std::isfinite(value) ? round_half_away(value) : value;
        if (whole >= 0 && whole <= 65535) {
            if (whole != value) ++field.rounded_entries;
            const uint16_t entry = static_cast<uint16_t>(whole);
            field.column[i] = entry_column(entry);
            field.row[i] = entry_row(entry);
        } else {
            field.column[i] = NAN;
            field.row[i] = NAN;
        }
    }
}

// A field of sources: column, then row counted from the picture's top
// (from row 0 with -t).
void read_sources(npy_type type, const uint8_t* p, bool file_order, cell_field& field) {
    const size_t size = static_cast<size_t>(item_size(type));
    start_positions(field);
    field.picture_like = true;
    field.carries_row_204 = true;
    for (int r = 0; r < TABLE_HEIGHT; ++r) {
        const size_t row_start = static_cast<size_t>(upright_row(r, file_order)) * TABLE_WIDTH;
        for (size_t x = 0; x < static_cast<size_t>(TABLE_WIDTH); ++x) {
            const size_t i = static_cast<size_t>(r) * TABLE_WIDTH + x;
            field.column[row_start + x] = load_item(type, p + (2 * i) * size);
            field.row[row_start + x] = upright_row(load_item(type, p + (2 * i + 1) * size), file_order);
        }
    }
}

}  // namespace

namespace {

// Where the header is and how long: version 1 has two bytes of length,
// versions 2 and 3 four.
problem find_header(const std::vector<uint8_t>& bytes, size_t& start, size_t& length) {
    static const uint8_t MAGIC[] = {0x93, 'N', 'U', 'M', 'P', 'Y'};
    if (bytes.size() < 10 || std::memcmp(bytes.data(), MAGIC, 6) != 0) return header_problem(problem_kind::npy_wrong_magic);
    const int major = bytes[6];
    const int minor = bytes[7];
    start = 10;
    length = static_cast<size_t>(bytes[8] | bytes[9] << 8);
    if (major == 2 || major == 3) {
        if (bytes.size() < 12) return header_problem(problem_kind::npy_ends_in_header);
        start = 12;
        length = load_u32(&bytes[8]);
    } else if (major != 1) {
        problem found = header_problem(problem_kind::npy_unknown_version);
        found.number = major;
        return found;
    }
    if (minor != 0) {
        problem found = header_problem(problem_kind::npy_unknown_minor_version);
        found.detail = std::to_string(major) + "." + std::to_string(minor);
        return found;
    }
    if (length > bytes.size() - start) return header_problem(problem_kind::npy_ends_in_header);
    if (length > NUMPY_MAX_HEADER) {
        problem found = header_problem(problem_kind::npy_header_too_long);
        found.number = static_cast<long long>(length);
        found.limit = static_cast<long long>(NUMPY_MAX_HEADER);
        return found;
    }
    return no_problem();
}

}  // namespace

problem read_npy(const std::vector<uint8_t>& bytes, const format_choices& choices, cell_field& field) {
    size_t header_start = 0, header_length = 0;
    if (problem found = find_header(bytes, header_start, header_length)) return found;
    npy_header header;
    const std::string text(reinterpret_cast<const char*>(&bytes[header_start]), header_length);
    if (problem found = parse_npy_header(text, header)) return found;
    const npy_type type = type_of(header.descr);
    const int size = item_size(type);
    problem found;
    if (size == 0) {
        found.kind = problem_kind::npy_unreadable_type;
        found.word = header.descr;
        return found;
    }
    if (header.fortran_order) return header_problem(problem_kind::npy_fortran_order);
    const bool entries = header.shape == std::vector<long long>{TABLE_HEIGHT, TABLE_WIDTH};
    const bool positions = header.shape == std::vector<long long>{TABLE_HEIGHT, TABLE_WIDTH, 2};
    if (!entries && !positions) {
        found.kind = problem_kind::npy_unreadable_shape;
        found.detail = shape_text(header.shape);
        return found;
    }
    const size_t values = CELLS * (positions ? 2 : 1);
    const size_t data = bytes.size() - header_start - header_length;
    if (data != values * static_cast<size_t>(size)) {
        found.kind = problem_kind::npy_data_size;
        found.number = static_cast<long long>(data);
        found.limit = static_cast<long long>(values * static_cast<size_t>(size));
        return found;
    }
    const uint8_t* p = &bytes[header_start + header_length];
    if (positions) {
        read_sources(type, p, choices.file_order, field);
    } else {
        read_entries(type, p, field);
    }
    return no_problem();
}

std::vector<uint8_t> npy_file_start(std::string header) {
    while ((10 + header.size() + 1) % 64 != 0) header += ' ';
    header += '\n';
    const std::string start = std::string("\x93NUMPY\x01", 7) + '\0' + static_cast<char>(header.size() & 0xFF) +
                              static_cast<char>(header.size() >> 8) + header;
    return std::vector<uint8_t>(start.begin(), start.end());
}

std::vector<uint8_t> write_npy(const table_entries& table, const format_choices& choices, source_placer&) {
    const bool entries = choices.npy == npy_kind::entries;
    std::vector<uint8_t> bytes = npy_file_start(entries ? "{'descr': '<u2', 'fortran_order': False, 'shape': (204, 320), }"
                                                        : "{'descr': '<f4', 'fortran_order': False, 'shape': (204, 320, 2), }");
    const size_t start_of_data = bytes.size();
    bytes.resize(start_of_data + CELLS * (entries ? 2 : 8));
    uint8_t* data = &bytes[start_of_data];
    for (size_t i = 0; i < CELLS; ++i) {
        if (entries) {
            store_entry_bytes(data + 2 * i, table[i]);
        } else {
            const size_t x = i % TABLE_WIDTH, r = i / TABLE_WIDTH;
            const uint16_t entry = table[static_cast<size_t>(upright_row(static_cast<int>(r), choices.file_order)) * TABLE_WIDTH + x];
            put_f32(data + 8 * i, static_cast<float>(cell_column(entry)));
            put_f32(data + 8 * i + 4, static_cast<float>(upright_row(static_cast<int>(cell_row(entry)), choices.file_order)));
        }
    }
    return bytes;
}
