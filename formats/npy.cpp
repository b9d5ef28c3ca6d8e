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

// A key as the header spells it ("the key 'note'"), cut to a reasonable
// length for a message.
std::string key_text(const literal& key) {
    if (key.what == literal::kind::tuple || key.what == literal::kind::list || key.what == literal::kind::dict) {
        return "a key that is no string";
    }
    std::string shown = key.what == literal::kind::string ? "'" + key.text + "'" : key.text;
    if (shown.size() > 40) shown = shown.substr(0, 37) + "...";
    return "the key " + shown;
}

struct npy_header {
    std::string descr;
    bool fortran_order = false;
    std::vector<long long> shape;
};

const char* const READABLE_TYPES = "readable are <u2, <i2, <i4, <f4 and <f8 (little-endian)";

std::string parse_npy_header(const std::string& text, npy_header& header) {
    if (!plain_header_text(text)) return "has a numpy header that cannot be read";
    literal_reader reader{text};
    // numpy's reader strips leading spaces and tabs, and a dict may be
    // followed by white space only.
    while (reader.at < text.size() && (text[reader.at] == ' ' || text[reader.at] == '\t')) ++reader.at;
    literal top;
    if (text.empty() || text[reader.at] == '\n' || !reader.value(top)) return "has a numpy header that cannot be read";
    reader.skip_space();
    if (reader.at != text.size()) return "has a numpy header that cannot be read";
    if (top.what != literal::kind::dict) return "has a numpy header that is no dictionary";
    const literal* descr = nullptr;
    const literal* fortran = nullptr;
    const literal* shape = nullptr;
    for (size_t i = 0; i < top.items.size(); i += 2) {
        const literal& key = top.items[i];
        const literal** slot = nullptr;
        if (key.what == literal::kind::string) {
            if (key.text == "descr") slot = &descr;
            if (key.text == "fortran_order") slot = &fortran;
            if (key.text == "shape") slot = &shape;
        }
        if (slot == nullptr) return "has a numpy header with " + key_text(key) + ", which numpy does not take";
        if (*slot != nullptr) return "has a numpy header with " + key_text(key) + " twice";
        *slot = &top.items[i + 1];
    }
    if (descr == nullptr) return "has a numpy header without a data type";
    if (fortran == nullptr) return "has a numpy header without fortran_order";
    if (shape == nullptr) return "has a numpy header without a shape";
    if (shape->what != literal::kind::tuple) return "has a numpy shape that cannot be read";
    for (const literal& size : shape->items) {
        if (size.what != literal::kind::integer) return "has a numpy shape that cannot be read";
        if (size.too_large) return "has a numpy shape too large to be a table";
        header.shape.push_back(size.number);
    }
    if (fortran->what != literal::kind::boolean) return "has a numpy header whose fortran_order is neither True nor False";
    header.fortran_order = fortran->truth;
    if (descr->what == literal::kind::list || descr->what == literal::kind::tuple) {
        return std::string("holds a structured data type; ") + READABLE_TYPES;
    }
    if (descr->what != literal::kind::string) return "has a numpy header whose data type is no string";
    header.descr = descr->text;
    return "";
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

std::string read_npy(const std::vector<uint8_t>& bytes, const format_choices& choices, cell_field& field) {
    static const uint8_t MAGIC[] = {0x93, 'N', 'U', 'M', 'P', 'Y'};
    if (bytes.size() < 10 || std::memcmp(bytes.data(), MAGIC, 6) != 0) return "is no numpy file: wrong magic number";
    const int major = bytes[6];
    const int minor = bytes[7];
    size_t header_start = 10;
    size_t header_length = static_cast<size_t>(bytes[8] | bytes[9] << 8);
    if (major == 2 || major == 3) {
        if (bytes.size() < 12) return "is a numpy file that ends in its header";
        header_start = 12;
        header_length = load_u32(&bytes[8]);
    } else if (major != 1) {
        return "is a numpy file of version " + std::to_string(major) + ", not 1, 2 or 3";
    }
    if (minor != 0) {
        return "is a numpy file of version " + std::to_string(major) + "." + std::to_string(minor) +
               ", not 1.0, 2.0 or 3.0";
    }
    if (header_length > bytes.size() - header_start) return "is a numpy file that ends in its header";
    if (header_length > NUMPY_MAX_HEADER) {
        return "has a numpy header of " + std::to_string(header_length) + " bytes; numpy reads at most 10000";
    }
    npy_header header;
    const std::string text(reinterpret_cast<const char*>(&bytes[header_start]), header_length);
    if (std::string problem = parse_npy_header(text, header); !problem.empty()) return problem;
    const npy_type type = type_of(header.descr);
    const int size = item_size(type);
    if (size == 0) return "holds data type '" + header.descr + "'; " + READABLE_TYPES;
    if (header.fortran_order) return "is in Fortran order; only C order is readable";
    const bool entries = header.shape == std::vector<long long>{TABLE_HEIGHT, TABLE_WIDTH};
    const bool positions = header.shape == std::vector<long long>{TABLE_HEIGHT, TABLE_WIDTH, 2};
    if (!entries && !positions) {
        return "holds shape " + shape_text(header.shape) + "; readable are (204, 320) entries and (204, 320, 2) fields";
    }
    const size_t values = CELLS * (positions ? 2 : 1);
    const size_t data = bytes.size() - header_start - header_length;
    if (data != values * static_cast<size_t>(size)) {
        return "holds " + std::to_string(data) + " bytes of data where its header promises " +
               std::to_string(values * static_cast<size_t>(size));
    }
    const uint8_t* p = &bytes[header_start + header_length];
    if (positions) {
        read_sources(type, p, choices.file_order, field);
    } else {
        read_entries(type, p, field);
    }
    return "";
}

std::vector<uint8_t> npy_file_start(std::string header) {
    while ((10 + header.size() + 1) % 64 != 0) header += ' ';
    header += '\n';
    const std::string start = std::string("\x93NUMPY\x01", 7) + '\0' + static_cast<char>(header.size() & 0xFF) +
                              static_cast<char>(header.size() >> 8) + header;
    return std::vector<uint8_t>(start.begin(), start.end());
}

std::vector<uint8_t> write_npy(const std::vector<uint16_t>& table, const format_choices& choices, source_placer&) {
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
