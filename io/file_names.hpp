// The parts of a file name, by one rule for every program: its last part
// and its extension.
#pragma once

#include <string_view>

// The name's last part, after its last "/" (the whole name when it has
// none): how a page names the files it was made from, which may be sent to
// someone whose folders are not the maker's.
std::string_view last_part(std::string_view name);

// The extension of the name's last part, dot included ("map.PNG" gives
// ".PNG"), or an empty view if it has none. A leading dot of the last part
// does not start an extension, as Python's os.path.splitext has it: ".tab"
// and "dir/.gif" have none, and neither have "dir.png/map" and "map.".
std::string_view extension_of(std::string_view name);

// Whether the name's extension is `extension` (dot included), in either case.
bool has_extension(std::string_view name, std::string_view extension);

// Whether the name has no extension by the rule above only because its
// last part starts with a dot: ".gif", "dir/.GIF", "..gif" for ".gif". A
// program that chooses what to read or write by the extension says so
// rather than that the name must end in what it ends in.
bool is_only_extension(std::string_view name, std::string_view extension);
