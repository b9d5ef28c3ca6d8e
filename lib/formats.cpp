// tableconvert's formats through the formats layer, as tableconvert
// converts: a file's bytes read into a field and placed by the rules, a
// table written into a file's bytes.
#include <memory>
#include <string>
#include <vector>

#include "file_names.hpp"
#include "formats.hpp"
#include "library_calls.hpp"
#include "velumir/formats.h"

// Keeps a caller's switches in one handle and uses them to turn a file's bytes into a table or a
// table into a file's bytes. The setters change the handle; reading and writing take it as const,
// so one handle serves many conversions and a switch counts only for those made after it is set.
// Both directions pick a format by name, then pass a field through a placer built from the rules.
// Reading ends with the table that gives, while writing hands its entries on to the format.
struct velumir_conversion {
    format_choices choices;
    source_rules rules;
    bool displacement = false;
};

namespace {

// Runs the null checks the setters share before `set` is called, because `set` gets the handle as
// a reference and may build a string from the word. A setter whose argument is a number, or may be
// null, passes a literal as its word so that the second check lets it through.
template <class Set>
velumir_status set_switch(velumir_conversion* conversion, const char* word, Set set) {
    return guarded([&] {
        if (conversion == nullptr) return nothing_given("conversion");
        if (word == nullptr) return nothing_given("word");
        return set(*conversion);
    });
}

// The name's format, as tableconvert finds it, or why there is none. An
// ending alone (".npy") names its format too: as a file's name it would
// be no extension.
const file_format* format_of(const char* name, bool displacement, problem& found) {
    const std::string named = name[0] == '.' ? std::string("memory") + name : std::string(name);
    const file_format* format = nullptr;
    found = format_or_problem(named.c_str(), displacement, format);
    // The lookup may have seen the made-up name, so the problem is given the caller's own: for
    // ".npy" it names ".npy", not "memory.npy".
    if (found) found.file = name;
    return found ? nullptr : format;
}

}  // namespace

extern "C" {

// The caller owns the new handle until velumir_conversion_free().
velumir_status velumir_conversion_new(velumir_conversion** conversion) {
    return guarded([&] {
        if (conversion == nullptr) return nothing_given("place for the conversion");
        *conversion = new velumir_conversion;
        return VELUMIR_OK;
    });
}

velumir_status velumir_conversion_set_kind(velumir_conversion* conversion, const char* word) {
    return set_switch(conversion, word, [&](velumir_conversion& held) {
        const std::string kind = word;
        // Checked before anything is stored, so a refused word leaves the earlier kind in force.
        if (kind != "entries" && kind != "field") {
            problem found;
            found.kind = problem_kind::convert_unknown_kind;
            found.word = kind;
            return fail(VELUMIR_REFUSED, found);
        }
        held.choices.npy = kind == "field" ? npy_kind::field : npy_kind::entries;
        return VELUMIR_OK;
    });
}

velumir_status velumir_conversion_set_file_order(velumir_conversion* conversion, int file_order) {
    return set_switch(conversion, "", [&](velumir_conversion& held) {
        held.choices.file_order = file_order != 0;
        return VELUMIR_OK;
    });
}

velumir_status velumir_conversion_set_displacement(velumir_conversion* conversion, const char* scale) {
    return set_switch(conversion, "", [&](velumir_conversion& held) {
        held.displacement = scale != nullptr;
        // Cleared before the scale is read, so no earlier scale outlives this call: after an
        // accepted "20", a null or a refused word leaves the flag false and the scale 0, not 20.
        held.choices.displacement_scale = 0;
        if (scale == nullptr) return VELUMIR_OK;
        double value = 0;
        if (const problem found = read_displacement_scale(scale, value)) {
            held.displacement = false;
            return fail(VELUMIR_REFUSED, found);
        }
        held.choices.displacement_scale = value;
        return VELUMIR_OK;
    });
}

velumir_status velumir_conversion_set_edges(velumir_conversion* conversion, const char* word) {
    return set_switch(conversion, word, [&](velumir_conversion& held) {
        const problem found = read_source_switch('w', word, held.rules);
        return found ? fail(VELUMIR_REFUSED, found) : VELUMIR_OK;
    });
}

velumir_status velumir_conversion_set_rounding(velumir_conversion* conversion, const char* word) {
    return set_switch(conversion, word, [&](velumir_conversion& held) {
        const problem found = read_source_switch('r', word, held.rules);
        // The rounding is held twice, in the rules for the placer and in the choices for the
        // format. Copying it even after a refusal keeps the two equal.
        held.choices.rounding = held.rules.rounding;
        return found ? fail(VELUMIR_REFUSED, found) : VELUMIR_OK;
    });
}

velumir_status velumir_conversion_set_seed(velumir_conversion* conversion, const char* word) {
    return set_switch(conversion, word, [&](velumir_conversion& held) {
        const problem found = read_source_switch('s', word, held.rules);
        return found ? fail(VELUMIR_REFUSED, found) : VELUMIR_OK;
    });
}

void velumir_conversion_free(velumir_conversion* conversion) { delete conversion; }

velumir_status velumir_conversion_read(const velumir_conversion* conversion, const void* bytes, size_t size,
                                       const char* name, velumir_table** table) {
    return guarded([&] {
        if (conversion == nullptr) return nothing_given("conversion");
        // Null is accepted with size 0; the range below is then empty and the format's reader
        // judges the empty data.
        if (bytes == nullptr && size > 0) return nothing_given("bytes");
        if (name == nullptr) return nothing_given("file's name");
        if (table == nullptr) return nothing_given("place for the table");
        problem found;
        const file_format* format = format_of(name, conversion->displacement, found);
        // A name without a format is refused before the bytes are copied; bytes the format cannot
        // read give VELUMIR_CANNOT_USE instead.
        if (format == nullptr) return fail(VELUMIR_REFUSED, found);
        const auto* first = static_cast<const uint8_t*>(bytes);
        const std::vector<uint8_t> data(first, first + size);
        cell_field field;
        found = format->read(data, conversion->choices, field);
        if (found) {
            found.file = name;
            return fail(VELUMIR_CANNOT_USE, found);
        }
        // Built anew for each call, so one conversion's placer is not carried into the next.
        source_placer placer = make_source_placer(conversion->rules);
        return hand_out(table_from_field(field, placer), table);
    });
}

velumir_status velumir_conversion_write(const velumir_conversion* conversion, const velumir_table* table,
                                        const char* name, velumir_bytes** bytes) {
    return guarded([&] {
        if (conversion == nullptr) return nothing_given("conversion");
        if (table == nullptr) return nothing_given("table");
        if (name == nullptr) return nothing_given("file's name");
        if (bytes == nullptr) return nothing_given("place for the bytes");
        problem found;
        const file_format* format = format_of(name, conversion->displacement, found);
        if (format == nullptr) return fail(VELUMIR_REFUSED, found);
        // As tableconvert: the table a table's field gives, then the format's bytes.
        cell_field field;
        field.exact = true;
        field.entries = table->entries;
        // One placer serves both steps, first the field and then the format's writer; a second one
        // for the writer would not be the placer the field went through.
        source_placer placer = make_source_placer(conversion->rules);
        const std::vector<uint16_t> entries = table_from_field(field, placer);
        auto made = std::make_unique<velumir_bytes>();
        made->data = format->write(entries, conversion->choices, placer);
        // An empty result is how a failed write shows here. `made` still owns the object, so it is
        // freed on return and the caller's pointer stays untouched.
        if (made->data.empty()) return fail(VELUMIR_WRITE_FAILED, problem_kind::write_failed);
        *bytes = made.release();
        return VELUMIR_OK;
    });
}

}  // extern "C"
