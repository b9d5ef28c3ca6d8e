/*
 * Turns problems into text by way of plain fields: a problem lends its strings as pointers, the
 * composer writes through a callback into a string, and the message form adds the stars or the
 * statement's lines. Statement, origin and position have no place in the fields, so a trip through
 * them drops all three.
 */
#include "problem.hpp"

#include "shown_text.hpp"

problem file_problem(problem_kind kind, const char* role, const std::string& file, int error) {
    problem found;
    found.kind = kind;
    found.role = role;
    found.file = file;
    found.error = error;
    return found;
}

namespace {

const char* or_null(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// The untyped target must be a std::string, as problem_text passes; the size bounds the text, not
// a NUL.
void append(void* to, const char* text, size_t size) { static_cast<std::string*>(to)->append(text, size); }

}  // namespace

problem_fields fields_of(const problem& found) {
    problem_fields fields;
    fields.kind = found.kind;
    fields.cause = found.cause;
    fields.role = found.role;
    fields.file = found.file.c_str();
    fields.word = found.word.c_str();
    fields.other = or_null(found.other);
    fields.detail = or_null(found.detail);
    fields.number = found.number;
    fields.limit = found.limit;
    fields.letter = found.letter;
    fields.error = found.error;
    return fields;
}

problem problem_of(const problem_fields& fields) {
    problem found;
    found.kind = fields.kind;
    found.cause = fields.cause;
    // Only the pointer is copied, unlike the texts below, so the role must outlive the problem.
    found.role = fields.role;
    const auto text = [](const char* from) { return from != nullptr ? std::string(from) : std::string(); };
    found.file = text(fields.file);
    found.word = text(fields.word);
    found.other = text(fields.other);
    found.detail = text(fields.detail);
    found.number = fields.number;
    found.limit = fields.limit;
    found.letter = fields.letter;
    found.error = fields.error;
    return found;
}

std::string problem_text(const problem& found) {
    std::string text;
    compose_problem_text(fields_of(found), problem_sink{append, &text});
    return text;
}

std::string problem_message(const problem& found) {
    if (!found) return "";
    const std::string text = problem_text(found);
    // An empty origin, as file_problem leaves it, selects this form even if a statement is set.
    if (found.origin.empty()) return "*** " + text + "\n";
    return statement_problem_lines(text, found.origin, found.statement, found.position);
}
