/*
 * Cuts up file names as text, without touching the disk. The pieces returned are views into the
 * caller's characters, so they must not outlive them. Both yes-or-no tests rest on the dot rule in
 * extension_of.
 */
#include "file_names.hpp"

#include <strings.h>

std::string_view last_part(std::string_view name) {
    const size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string_view extension_of(std::string_view name) {
    const size_t slash = name.rfind('/');
    const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const size_t start = base.find_first_not_of('.');  // leading dots start no extension
    if (start == std::string_view::npos) return {};
    const size_t dot = base.rfind('.');
    // In "..gif" start is 2 and the last dot is at 1, so it has no extension.
    if (dot == std::string_view::npos || dot < start || dot + 1 == base.size()) return {};
    return base.substr(dot);
}

bool has_extension(std::string_view name, std::string_view extension) {
    const std::string_view found = extension_of(name);
    // Equal sizes come first, since strncasecmp compares only that many characters and a view need
    // not end in a null.
    return !found.empty() && found.size() == extension.size() &&
           strncasecmp(found.data(), extension.data(), found.size()) == 0;
}

bool is_only_extension(std::string_view name, std::string_view extension) {
    if (!extension_of(name).empty()) return false;
    const size_t slash = name.rfind('/');
    const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const size_t dot = base.rfind('.');
    if (base.empty() || base[0] != '.' || dot == std::string_view::npos) return false;
    const std::string_view last = base.substr(dot);
    return last.size() == extension.size() && strncasecmp(last.data(), extension.data(), last.size()) == 0;
}
