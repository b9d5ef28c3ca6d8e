// The module's algebra of tables, as tablemath computes it: each function
// gives tablemath its words, the tables from memory.
#include <vector>

#include "module_support.hpp"

namespace {

// The tables of the arguments, held for one call.
struct held_tables {
    // Both vectors run in argument order: tables[i] is the pointer found in held[i]. The second
    // exists because the library takes a plain array of table pointers, so held must live as long
    // as tables is used.
    std::vector<held_table> held;
    std::vector<const velumir_table*> tables;
};

// Expects an empty out, since the pointers are appended while held is resized.
void tables_of(const std::vector<py::object>& arrays, velumir_order order, held_tables& out) {
    // Sized once in advance, so each held_table is filled in its final place and none is moved by
    // a growing vector after its pointer was taken.
    out.held.resize(arrays.size());
    for (size_t i = 0; i < arrays.size(); ++i) {
        table_of(arrays[i], order, out.held[i]);
        out.tables.push_back(out.held[i].table);
    }
}

// tablemath's words: its options, the operation and the operation's words.
std::vector<std::string> words_of(const std::string& edges, const std::vector<std::string>& operation) {
    // The option comes before the operation: edges "wrap" with {"shift", "3", "-2"} gives -w wrap
    // shift 3 -2.
    std::vector<std::string> words{"-w", edges};
    words.insert(words.end(), operation.begin(), operation.end());
    return words;
}

// The common path of the operations: arrays become library tables, words become C strings, and
// made wraps the result. The same order is used for reading and for the result, so the array
// returned has its rows the way the inputs had theirs.
py::array math_table(const std::vector<std::string>& words, const std::vector<py::object>& arrays,
                     const std::string& order) {
    const velumir_order rows = order_of(order);
    held_tables held;
    tables_of(arrays, rows, held);
    std::vector<const char*> texts;
    // Bound by reference, not copied: a pointer into a copy's text would dangle after its turn of
    // the loop, while words itself lives until the library call is over.
    for (const std::string& word : words) texts.push_back(file_name(word));
    return made(order, [&](velumir_table** table) {
        // Both counts go along as they are. Nothing here tests how many tables an operation wants,
        // so then() without arguments arrives as an empty list.
        return velumir_math_table(texts.data(), texts.size(), held.tables.data(), held.tables.size(), table);
    });
}

// Uses Python's own str(), so a number arrives as Python prints it: 0.1 becomes "0.1", without the
// digits of its binary value. Text such as "1.50" passes unchanged, which lets a caller give exact
// decimals.
std::string word_of(const py::object& value) { return py::str(value); }

void add_operations(py::module_& module) {
    module.def(
        "then",
        [](const py::args& tables, const std::string& edges, const std::string& order) {
            std::vector<py::object> arrays;
            // Iterating over the arguments yields borrowed handles; the borrow adds a reference,
            // so arrays owns its elements. Their order is kept, and it matters: the first table's
            // frame is done first.
            for (const py::handle& table : tables) arrays.push_back(py::reinterpret_borrow<py::object>(table));
            return math_table(words_of(edges, {"then"}), arrays, order);
        },
        py::kw_only(), py::arg("edges") = "wrap", py::arg("order") = "upright",
        "tablemath then: one table doing each table's frame in turn, the first's first; edges (-w) decides a "
        "position that leaves the grid.");
    module.def(
        "repeat",
        [](const table_argument& table, const py::object& times, const std::string& edges, const std::string& order) {
            // times is taken as an object and passed on as text, so the range in the help text is
            // not tested here.
            return math_table(words_of(edges, {"repeat", word_of(times)}), {table.value}, order);
        },
        py::arg("table"), py::arg("times"), py::kw_only(), py::arg("edges") = "wrap", py::arg("order") = "upright",
        "tablemath repeat: `times` frames of the table in one, 1 to 10000.");
    module.def(
        "invert",
        [](const table_argument& table, const std::string& edges, const std::string& order) {
            return math_table(words_of(edges, {"invert"}), {table.value}, order);
        },
        py::arg("table"), py::kw_only(), py::arg("edges") = "wrap", py::arg("order") = "upright",
        "tablemath invert: the table undone where it can be.");
    module.def(
        "mirror",
        [](const table_argument& table, const std::string& axis, const std::string& edges, const std::string& order) {
            return math_table(words_of(edges, {"mirror", axis}), {table.value}, order);
        },
        py::arg("table"), py::arg("axis"), py::kw_only(), py::arg("edges") = "wrap", py::arg("order") = "upright",
        "tablemath mirror: the effect seen in a mirror, axis \"x\", \"y\" or \"xy\".");
    module.def(
        "shift",
        [](const table_argument& table, const py::object& dx, const py::object& dy, const std::string& edges,
           const std::string& order) {
            // The operation reads its words by position, so dx must come before dy.
            return math_table(words_of(edges, {"shift", word_of(dx), word_of(dy)}), {table.value}, order);
        },
        py::arg("table"), py::arg("dx"), py::arg("dy"), py::kw_only(), py::arg("edges") = "wrap",
        py::arg("order") = "upright",
        "tablemath shift: the effect moved dx columns right and dy rows up the display.");
    module.def(
        "scale",
        [](const table_argument& table, const py::object& factor, const std::string& edges, const std::string& order) {
            return math_table(words_of(edges, {"scale", word_of(factor)}), {table.value}, order);
        },
        py::arg("table"), py::arg("factor"), py::kw_only(), py::arg("edges") = "wrap", py::arg("order") = "upright",
        "tablemath scale: every motion `factor` times as long (-100 to 100, at most 6 decimals, as a number or "
        "its decimal text), rounded once.");
    module.def(
        "blend",
        [](const table_argument& a, const table_argument& b, const py::object& percent, const std::string& edges,
           const std::string& order) {
            // The share belongs to the first table, so a must stay first in the list: percent 25
            // means 25 % of a's motion and 75 % of b's.
            return math_table(words_of(edges, {"blend", word_of(percent)}), {a.value, b.value}, order);
        },
        py::arg("a"), py::arg("b"), py::arg("percent"), py::kw_only(), py::arg("edges") = "wrap",
        py::arg("order") = "upright",
        "tablemath blend: percent % of a's motion and the rest of b's, rounded once (0 to 100).");
    module.def(
        "mask",
        [](const std::string& picture, const table_argument& a, const table_argument& b, const py::object& seed,
           bool top_down, const std::string& edges, const std::string& order) {
            // Built by hand because this operation has options of its own, which go before its
            // name. With seed 7 and top_down the words are -w wrap -s 7 -t mask and then the
            // picture's name.
            std::vector<std::string> words{"-w", edges};
            // Compared with None and not tested for truth, so a seed of 0 still counts as a seed
            // and is passed as -s 0.
            if (!seed.is_none()) words.insert(words.end(), {"-s", word_of(seed)});
            if (top_down) words.emplace_back("-t");
            words.insert(words.end(), {"mask", picture});
            return math_table(words, {a.value, b.value}, order);
        },
        py::arg("picture"), py::arg("a"), py::arg("b"), py::kw_only(), py::arg("seed") = py::none(),
        py::arg("top_down") = false, py::arg("edges") = "wrap", py::arg("order") = "upright",
        "tablemath mask: a's entry where the picture (PNG or JPEG) is light, b's elsewhere; with a seed (-s) a "
        "soft mask; the picture upright unless top_down (-t).");
}

void add_questions(py::module_& module) {
    module.def(
        "period",
        [](const table_argument& table, const std::string& order) {
            held_table held;
            table_of(table.value, order_of(order), held);
            // The library returns both numbers as decimal text in buffers that the caller must
            // free. They are read only after check has passed.
            velumir_bytes* lead_in = nullptr;
            velumir_bytes* cycle = nullptr;
            check(velumir_table_period(held.table, &lead_in, &cycle));
            // Copies the digits, frees the buffer and lets Python parse them, so a cycle too large
            // for 64 bits stays exact. It uses up its argument: call it just once for each buffer.
            const auto number = [](velumir_bytes* text) {
                const std::string digits(reinterpret_cast<const char*>(velumir_bytes_data(text)), velumir_bytes_size(text));
                velumir_bytes_free(text);
                return py::int_(py::str(digits));
            };
            py::int_ lead = number(lead_in);
            return py::make_tuple(lead, number(cycle));
        },
        py::arg("table"), py::kw_only(), py::arg("order") = "upright",
        "tablemath period: (lead_in, cycle), after how many frames the table's animation repeats whatever the "
        "start picture: from frame lead_in on, every cycle frames (exact, however large).");
    module.def(
        "compare",
        [](const table_argument& a, const table_argument& b, const std::string& order) {
            held_table first, second;
            // One order serves both arrays. To compare an upright array with one in file order,
            // the caller has to flip the rows of one of them first.
            table_of(a.value, order_of(order), first);
            table_of(b.value, order_of(order), second);
            // These starting values stand for no difference; a cell still at -1 after the call
            // becomes None below.
            long differing = 0, cell = -1;
            double mean = 0, longest = 0;
            check(velumir_table_compare(first.table, second.table, &differing, &mean, &longest, &cell));
            py::dict figures;
            figures["differing"] = differing;
            figures["mean_distance"] = mean;
            figures["longest_distance"] = longest;
            // The test is for a negative number because cell 0 is a real cell. The number counts
            // in file order even for upright arrays: 325 is file row 1, column 5, which is row 202
            // of an upright array. Both branches are made py::object because the conditional needs
            // one common type.
            figures["first"] = cell < 0 ? py::object(py::none()) : py::object(py::int_(cell));
            return figures;
        },
        py::arg("a"), py::arg("b"), py::kw_only(), py::arg("order") = "upright",
        "tablemath compare: {differing, mean_distance, longest_distance, first}: the cells whose entries differ, "
        "the mean and longest distance between the cells those entries name, the first differing cell (file "
        "order) or None.");
}

}  // namespace

// The one function here visible outside the unnamed namespace; the module's initialisation calls
// it once, after the error type is in place.
void add_algebra(py::module_& module) {
    add_operations(module);
    add_questions(module);
}
