// tableconvert's formats in memory: every round trip gives the same table,
// and every malformed file is refused with a message naming what was found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "formats.hpp"
#include "map_pictures.hpp"
#include "source_cells.hpp"
#include "table_support.hpp"

namespace {

// Entries of every kind: in-grid cells at the corners and edges, and every
// value of 65280 and above.
std::vector<uint16_t> awkward_table() {
    std::vector<uint16_t> table(TABLE_CELLS);
    uint32_t state = 12345;
    for (size_t i = 0; i < table.size(); ++i) {
        state = state * 1103515245u + 12345u;
        table[i] = static_cast<uint16_t>(state >> 16);
    }
    for (uint32_t v = 0; v < 256; ++v) table[v * 17] = static_cast<uint16_t>(65280 + v);
    table[1] = 0;
    table[2] = 319;
    table[3] = 65279;
    table[4] = 64960;
    return table;
}

std::vector<uint16_t> through(const std::vector<uint8_t>& bytes, format_reader read, source_placer& placer,
                              const format_choices& choices = {}) {
    cell_field field;
    EXPECT_FALSE(read(bytes, choices, field));
    return table_from_field(field, placer);
}

// Every exact format (a row of the table that says so) reads back what it
// wrote, upright and in file order, every entry; the ST map gives every
// cell of the grid back (below).
TEST(ConvertFormats, RoundTripsGiveTheSameTable) {
    for (const std::vector<uint16_t>& table : {awkward_table(), identity_table(), shifted_table(-3, 2)}) {
        for (rounding_rule rounding : {rounding_rule::nearest, rounding_rule::dither}) {
            for (bool file_order : {false, true}) {
                for (npy_kind npy : {npy_kind::entries, npy_kind::field}) {
                    format_choices choices;
                    choices.file_order = file_order;
                    choices.npy = npy;
                    choices.rounding = rounding;
                    for (const file_format& format : file_formats()) {
                        if (!format.exact) continue;
                        source_placer placer = make_source_placer(edge_rule::zero, rounding, 7);
                        EXPECT_EQ(through(format.write(table, choices, placer), format.read, placer, choices), table)
                            << format.extension << " file order " << file_order;
                        EXPECT_EQ(placer.counts.rounded + placer.counts.wrapped + placer.counts.clamped +
                                      placer.counts.not_finite,
                                  0);
                    }
                }
            }
        }
    }
}

// A displacement map carries every cell inside the grid at a scale that
// reaches it, in either row order; an offset beyond the scale is clamped to
// the map's extreme and counted.
TEST(ConvertFormats, DisplacementMapsCarryCellsTheirScaleReaches) {
    std::vector<uint16_t> every(TABLE_CELLS);
    for (size_t i = 0; i < every.size(); ++i) every[i] = static_cast<uint16_t>(TABLE_CELLS - 1 - static_cast<int32_t>(i));
    for (const std::vector<uint16_t>& table : {every, shifted_table(-3, 2), identity_table()}) {
        for (bool file_order : {false, true}) {
            format_choices choices;
            choices.file_order = file_order;
            choices.displacement_scale = 320;
            source_placer placer = make_source_placer(edge_rule::wrap, rounding_rule::nearest, 1);
            EXPECT_EQ(through(write_displacement_map(table, choices, placer), read_displacement_map, placer, choices), table);
            EXPECT_EQ(placer.counts.clamped + placer.counts.rounded + placer.counts.wrapped, 0);
        }
    }
    // At a scale of 2, an offset of 3 cells (and a wrapping one of 317)
    // comes back as 2 cells in its direction.
    const std::vector<uint16_t> table = shifted_table(-3, 1);
    std::vector<uint16_t> reached(TABLE_CELLS);
    long beyond = 0;
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const uint16_t entry = table[cell_index(static_cast<int16_t>(x), static_cast<int16_t>(y))];
            const int across = cell_column(entry) - x, up = cell_row(entry) - y;
            beyond += std::abs(across) > 2 || std::abs(up) > 2;
            reached[cell_index(static_cast<int16_t>(x), static_cast<int16_t>(y))] = cell_index(
                static_cast<int16_t>(x + std::clamp(across, -2, 2)), static_cast<int16_t>(y + std::clamp(up, -2, 2)));
        }
    }
    format_choices small;
    small.displacement_scale = 2;
    source_placer placer = make_source_placer(edge_rule::wrap, rounding_rule::nearest, 1);
    const std::vector<uint16_t> back =
        through(write_displacement_map(table, small, placer), read_displacement_map, placer, small);
    EXPECT_EQ(placer.counts.clamped, beyond);
    EXPECT_EQ(back, reached);
}

// Nearest sampling of a displacement map is ImageMagick's, floor(position
// + 0.5): a half goes right or down in the picture whatever its sign, so
// at the edges a position of -0.5 stays in the picture and one half a pixel
// past the last column or row leaves it.
TEST(ConvertFormats, DisplacementHalvesGoRightAndDownAtTheEdges) {
    const struct {
        double across, down;     // the map's offset everywhere, in pixels
        edge_rule edges;
        int x, file_row;         // a pixel, and the pixel it takes
        int source_x, source_file_row;
    } cases[] = {
        {-0.5, 0, edge_rule::wrap, 0, 50, 0, 50},     // -0.5 rounds up to 0: no wrap
        {0.5, 0, edge_rule::wrap, 319, 50, 0, 50},    // 319.5 rounds to 320: round the edge
        {-0.5, 0, edge_rule::wrap, 5, 50, 5, 50},
        {0.5, 0, edge_rule::wrap, 5, 50, 6, 50},
        {-1.5, 0, edge_rule::wrap, 0, 50, 319, 50},   // -1.5 rounds to -1
        {0, -0.5, edge_rule::wrap, 7, 0, 7, 0},       // the top row stays
        {0, 0.5, edge_rule::wrap, 7, 203, 7, 0},      // the bottom row leaves downwards
        {0, -1.5, edge_rule::wrap, 7, 0, 7, 203},
        {-0.5, -0.5, edge_rule::self, 0, 0, 0, 0},
        {0.5, 0.5, edge_rule::clamp, 319, 203, 319, 203},
    };
    for (const auto& c : cases) {
        std::vector<uint16_t> rgb(static_cast<size_t>(TABLE_CELLS) * 3, 32768);
        for (size_t i = 0; i < static_cast<size_t>(TABLE_CELLS); ++i) {
            rgb[3 * i] = static_cast<uint16_t>(32768 + c.across * 8192);  // scale 4
            rgb[3 * i + 1] = static_cast<uint16_t>(32768 + c.down * 8192);
        }
        format_choices choices;
        choices.displacement_scale = 4;
        source_placer placer = make_source_placer(c.edges, rounding_rule::nearest, 1);
        const std::vector<uint16_t> table =
            through(write_png_rgb16(rgb, png_row_filter::none), read_displacement_map, placer, choices);
        const int16_t row = static_cast<int16_t>(TABLE_HEIGHT - 1 - c.file_row);  // upright
        EXPECT_EQ(entry_at(table, c.x, row), cell_index(static_cast<int16_t>(c.source_x),
                                                        static_cast<int16_t>(TABLE_HEIGHT - 1 - c.source_file_row)))
            << c.across << ", " << c.down << " at " << c.x << ", " << c.file_row;
    }
}

// Upright: the file's first row is the display's top row (table row 203),
// and rows in the values count downwards from it; -t keeps file order.
TEST(ConvertFormats, PictureLikeFormsAreUprightUnlessFileOrder) {
    std::vector<uint16_t> table = identity_table();
    table[cell_index(5, 0)] = cell_index(7, 2);  // bottom row, takes from two rows up
    format_choices upright, file_order;
    file_order.file_order = true;
    upright.npy = file_order.npy = npy_kind::field;
    source_placer placer = make_source_placer(edge_rule::wrap, rounding_rule::nearest, 1);
    auto float_at = [](const std::vector<uint8_t>& bytes, size_t at) {
        float value;
        std::memcpy(&value, &bytes[at], 4);
        return value;
    };
    const size_t last_row = static_cast<size_t>(TABLE_HEIGHT - 1) * TABLE_WIDTH + 5;  // file row 203, column 5
    const size_t first_row = 5;
    const std::vector<uint8_t> npy_upright = write_npy(table, upright, placer);
    const std::vector<uint8_t> npy_file_order = write_npy(table, file_order, placer);
    const size_t data = npy_upright.size() - static_cast<size_t>(TABLE_CELLS) * 8;
    EXPECT_EQ(float_at(npy_upright, data + 8 * last_row), 7.0f);
    EXPECT_EQ(float_at(npy_upright, data + 8 * last_row + 4), 201.0f);  // table row 2 is picture row 201
    EXPECT_EQ(float_at(npy_file_order, data + 8 * first_row + 4), 2.0f);
    const std::vector<uint8_t> flo_upright = write_flo(table, upright, placer);
    EXPECT_EQ(float_at(flo_upright, 12 + 8 * last_row), 2.0f);
    EXPECT_EQ(float_at(flo_upright, 16 + 8 * last_row), -2.0f);  // the source is up the picture
    EXPECT_EQ(float_at(write_flo(table, file_order, placer), 16 + 8 * first_row), 2.0f);
    // Read back the other way, the table comes out flipped and turned.
    std::vector<uint16_t> flipped(TABLE_CELLS);
    for (int y = 0; y < TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TABLE_WIDTH; ++x) {
            const uint16_t entry = table[cell_index(static_cast<int16_t>(x), static_cast<int16_t>(y))];
            flipped[cell_index(static_cast<int16_t>(x), static_cast<int16_t>(TABLE_HEIGHT - 1 - y))] =
                cell_index(cell_column(entry), static_cast<int16_t>(TABLE_HEIGHT - 1 - cell_row(entry)));
        }
    }
    EXPECT_EQ(through(npy_upright, read_npy, placer, file_order), flipped);
    EXPECT_EQ(through(flo_upright, read_flo, placer, file_order), flipped);
    EXPECT_EQ(through(write_st_map(table, upright, placer), read_st_map, placer, file_order), flipped);
    EXPECT_EQ(through(write_st_map(table, upright, placer), read_st_map, placer, upright), table);
}

TEST(ConvertFormats, StMapsCarryEveryCellOfTheGrid) {
    std::vector<uint16_t> every(TABLE_CELLS);
    for (size_t i = 0; i < every.size(); ++i) every[i] = static_cast<uint16_t>(TABLE_CELLS - 1 - static_cast<int32_t>(i));
    for (rounding_rule rounding : {rounding_rule::nearest, rounding_rule::dither}) {
        source_placer placer = make_source_placer(edge_rule::wrap, rounding, 3);
        for (bool file_order : {false, true}) {
            format_choices choices;
            choices.file_order = file_order;
            EXPECT_EQ(through(write_st_map(every, choices, placer), read_st_map, placer, choices), every);
        }
        EXPECT_EQ(placer.counts.rounded, 0);
    }
}

TEST(ConvertFormats, StMapsGiveEntriesOutsideTheGridToTheEdgeRule) {
    std::vector<uint16_t> table = identity_table();
    table[5] = 65280 + 7;  // column 7, row 204
    const struct {
        edge_rule edges;
        uint16_t entry;
    } cases[] = {{edge_rule::wrap, cell_index(7, 0)},
                 {edge_rule::clamp, cell_index(7, 203)},
                 {edge_rule::zero, 0},
                 {edge_rule::self, 5}};
    for (const auto& c : cases) {
        source_placer placer = make_source_placer(c.edges, rounding_rule::nearest, 1);
        const auto back = through(write_st_map(table, {}, placer), read_st_map, placer);
        EXPECT_EQ(back[5], c.entry) << edge_rule_word(c.edges);
        EXPECT_EQ(back[6], 6);
        EXPECT_EQ(placer.counts.wrapped + placer.counts.clamped + placer.counts.zeroed + placer.counts.kept_self, 1);
    }
}

// A numpy file as numpy writes it, with any header and data.
std::vector<uint8_t> npy_file(const std::string& dict, const std::vector<uint8_t>& data, int major = 1) {
    std::string header = dict;
    const size_t prefix = major == 1 ? 10 : 12;
    while ((prefix + header.size() + 1) % 64 != 0) header += ' ';
    header += '\n';
    std::vector<uint8_t> bytes{0x93, 'N', 'U', 'M', 'P', 'Y', static_cast<uint8_t>(major), 0};
    if (major == 1) {
        bytes.push_back(static_cast<uint8_t>(header.size() & 0xFF));
        bytes.push_back(static_cast<uint8_t>(header.size() >> 8));
    } else {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(header.size() >> (8 * i)));
    }
    bytes.insert(bytes.end(), header.begin(), header.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

template <class T>
std::vector<uint8_t> raw(const std::vector<T>& values) {
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

TEST(ConvertFormats, NumpyDataTypesAndFractionalSources) {
    const auto table = shifted_table(2, -1);
    std::vector<int32_t> as_i4(table.begin(), table.end());
    std::vector<double> field(2 * static_cast<size_t>(TABLE_CELLS));
    for (size_t i = 0; i < table.size(); ++i) {
        field[2 * i] = cell_column(table[i]) + 0.25;  // rounded back down
        field[2 * i + 1] = cell_row(table[i]) - 0.5;  // every motion down: rounded further down, -1 wraps
    }
    source_placer placer = make_source_placer(edge_rule::wrap, rounding_rule::nearest, 1);
    format_choices file_order;
    file_order.file_order = true;
    const auto from_i4 = through(npy_file("{'descr': '<i4', 'fortran_order': False, 'shape': (204, 320), }", raw(as_i4)),
                                 read_npy, placer);
    EXPECT_EQ(from_i4, table);
    const auto from_f8 = through(npy_file("{'descr': '<f8', 'fortran_order': False, 'shape': (204, 320, 2), }", raw(field), 2),
                                 read_npy, placer, file_order);
    for (size_t i = 0; i < table.size(); ++i) {
        const int row = cell_row(table[i]);
        const int expected_row = row == 0 ? 203 : row - 1;
        ASSERT_EQ(from_f8[i], cell_index(cell_column(table[i]), static_cast<int16_t>(expected_row))) << i;
    }
    EXPECT_EQ(placer.counts.rounded, TABLE_CELLS);
    long in_row_0 = 0;
    for (uint16_t entry : table) in_row_0 += cell_row(entry) == 0;
    EXPECT_EQ(placer.counts.wrapped, in_row_0);
}

TEST(ConvertFormats, MalformedFilesAreRefusedWithWhatWasFound) {
    const std::vector<uint8_t> u2_data = raw(std::vector<uint16_t>(TABLE_CELLS, 0));
    const std::string u2 = "{'descr': '<u2', 'fortran_order': False, 'shape': (204, 320), }";
    source_placer placer = make_source_placer(edge_rule::wrap, rounding_rule::nearest, 1);
    std::vector<uint8_t> flo = write_flo(identity_table(), {}, placer);
    std::vector<uint8_t> wide_flo = flo;
    wide_flo[4] = 0x80;  // width 640
    wide_flo[5] = 0x02;
    std::vector<uint8_t> bad_magic_flo = flo;
    bad_magic_flo[0] ^= 1;
    std::vector<uint8_t> huge_npy = npy_file(u2, {});
    huge_npy[8] = 0xFF;  // the header claims 65535 bytes of a 64-byte file
    huge_npy[9] = 0xFF;
    const struct {
        std::string what;
        std::vector<uint8_t> bytes;
        format_reader read;
        std::string problem;
    } cases[] = {
        {"short table", std::vector<uint8_t>(130559, 0), read_table_file, "is no table: 130559 bytes, not 130560"},
        {"long table", std::vector<uint8_t>(130562, 0), read_table_file, "is no table: 130562 bytes, not 130560"},
        {"npy magic", {'N', 'U', 'M', 'P', 'Y', 1, 0, 0, 0, 0, 0}, read_npy, "is no numpy file: wrong magic number"},
        {"npy big-endian", npy_file("{'descr': '>u2', 'fortran_order': False, 'shape': (204, 320), }", u2_data),
         read_npy, "holds data type '>u2'; readable are <u2, <i2, <i4, <f4 and <f8 (little-endian)"},
        {"npy bytes", npy_file("{'descr': '|u1', 'fortran_order': False, 'shape': (204, 320), }", u2_data),
         read_npy, "holds data type '|u1'; readable are <u2, <i2, <i4, <f4 and <f8 (little-endian)"},
        {"npy fortran", npy_file("{'descr': '<u2', 'fortran_order': True, 'shape': (204, 320), }", u2_data),
         read_npy, "is in Fortran order; only C order is readable"},
        {"npy shape", npy_file("{'descr': '<u2', 'fortran_order': False, 'shape': (320, 204), }", u2_data),
         read_npy, "holds shape (320, 204); readable are (204, 320) entries and (204, 320, 2) fields"},
        {"npy flat", npy_file("{'descr': '<u2', 'fortran_order': False, 'shape': (65280,), }", u2_data),
         read_npy, "holds shape (65280,); readable are (204, 320) entries and (204, 320, 2) fields"},
        {"npy lies", npy_file(u2, std::vector<uint8_t>(1000, 0)), read_npy,
         "holds 1000 bytes of data where its header promises 130560"},
        {"npy huge header", huge_npy, read_npy, "is a numpy file that ends in its header"},
        {"npy version", npy_file(u2, u2_data, 9), read_npy, "is a numpy file of version 9, not 1, 2 or 3"},
        {"npy no shape", npy_file("{'descr': '<u2', 'fortran_order': False}", u2_data), read_npy,
         "has a numpy header without a shape"},
        {"npy key twice", npy_file("{'descr': '<u2', 'descr': '<u2', 'fortran_order': False, 'shape': (204, 320)}", u2_data),
         read_npy, "has a numpy header with the key 'descr' twice"},
        {"npy other key", npy_file("{'descr': '<u2', 'fortran_order': False, 'shape': (204, 320), 'note': 1}", u2_data),
         read_npy, "has a numpy header with the key 'note', which numpy does not take"},
        {"npy key no string", npy_file("{'descr': '<u2', 'fortran_order': False, 'shape': (204, 320), (1,): 1}", u2_data),
         read_npy, "has a numpy header with a key that is no string, which numpy does not take"},
        {"flo magic", bad_magic_flo, read_flo, "is no optical-flow file: wrong magic number"},
        {"flo size", wide_flo, read_flo, "is a flow field of 640 x 204; only 320 x 204 is readable"},
        {"flo truncated", std::vector<uint8_t>(flo.begin(), flo.end() - 4), read_flo,
         "holds 522236 bytes of flow where 320 x 204 takes 522240"},
        {"png garbage", {0x89, 'P', 'N', 'G'}, read_st_map, "is no readable PNG ("},
    };
    for (const auto& c : cases) {
        cell_field field;
        problem found = c.read(c.bytes, {}, field);
        found.file = "f";  // the caller's to fill in
        const std::string expected = "f " + c.problem;
        EXPECT_EQ(problem_text(found).substr(0, expected.size()), expected) << c.what;
        EXPECT_FALSE(c.problem.empty());
    }
}

TEST(ConvertFormats, KindsComeFromTheExtensionInEitherCase) {
    const struct {
        const char* name;
        bool displacement;
        const char* word;  // nullptr: no format
    } cases[] = {
        {"a.TAB", false, "table"},
        {"dir.npy/a.Npy", false, "numpy array"},
        {"x.flo", false, "optical-flow file"},
        {"map.PNG", false, "ST map"},
        {"map.png", true, "displacement map"},
        {"a.tab", true, "table"},  // -d changes only the .png row
        {"dir.png/map", false, nullptr},
        {"map.jpg", false, nullptr},
        {".tab", false, nullptr},  // a leading dot starts no extension
        {"dir/.png", true, nullptr},
        {"a.", false, nullptr},
    };
    for (const auto& c : cases) {
        const file_format* format = format_of_name(c.name, c.displacement);
        EXPECT_EQ(std::string(format == nullptr ? "none" : format->word), std::string(c.word == nullptr ? "none" : c.word))
            << c.name;
    }
    // Every row is found by its extension in either case, and the refusal
    // of other names lists every extension once.
    for (const file_format& format : file_formats()) {
        std::string upper = std::string("x") + format.extension;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(format_of_name(upper.c_str(), format.displacement), &format) << upper;
        const std::string list = extension_list();
        EXPECT_EQ(list.find(format.extension), list.rfind(format.extension)) << format.extension << " in " << list;
        EXPECT_NE(list.find(format.extension), std::string::npos) << format.extension << " in " << list;
    }
}

// Every row's reader reads what its writer writes: every cell of the grid
// comes back, upright and in file order (a displacement map at a scale
// that reaches across the grid).
TEST(ConvertFormats, EveryRowReadsWhatItsWriterWrites) {
    std::vector<uint16_t> every(TABLE_CELLS);
    for (size_t i = 0; i < every.size(); ++i) every[i] = static_cast<uint16_t>(TABLE_CELLS - 1 - static_cast<int32_t>(i));
    for (const file_format& format : file_formats()) {
        for (const std::vector<uint16_t>& table : {every, shifted_table(-3, 2), identity_table()}) {
            for (bool file_order : {false, true}) {
                format_choices choices;
                choices.file_order = file_order;
                choices.displacement_scale = format.displacement ? TABLE_WIDTH : 0;
                source_placer placer = make_source_placer(edge_rule::wrap, rounding_rule::nearest, 1);
                EXPECT_EQ(through(format.write(table, choices, placer), format.read, placer, choices), table)
                    << format.extension << (format.displacement ? " -d" : "") << " file order " << file_order;
                EXPECT_EQ(placer.counts.rounded + placer.counts.wrapped + placer.counts.clamped, 0) << format.extension;
            }
        }
    }
}

// A row that writes fields says it holds one, and its reader gives the
// field back as positions, between cells, upright and in file order.
TEST(ConvertFormats, EveryFieldWriterIsReadBackAsAField) {
    cell_field field;
    field.column.resize(TABLE_CELLS);
    field.row.resize(TABLE_CELLS);
    for (size_t i = 0; i < field.column.size(); ++i) {
        field.column[i] = static_cast<double>(i % TABLE_WIDTH) * 0.75 + 0.25;  // inside an ST map
        field.row[i] = static_cast<double>(i / TABLE_WIDTH) * 0.75 + 0.5;
    }
    for (const file_format& format : file_formats()) {
        if (format.write_field == nullptr) continue;
        EXPECT_TRUE(format.holds_field) << format.extension;
        for (bool file_order : {false, true}) {
            format_choices choices;
            choices.file_order = file_order;
            choices.displacement_scale = format.displacement ? TABLE_WIDTH : 0;
            choices.exact_positions = true;  // as tablemath reads fields
            source_counts counts;
            const std::vector<uint8_t> bytes = format.write_field(field, choices, counts);
            EXPECT_EQ(counts.clamped, 0) << format.extension;
            cell_field back;
            ASSERT_FALSE(format.read(bytes, choices, back)) << format.extension;
            ASSERT_FALSE(back.exact) << format.extension;
            double worst = 0;
            for (size_t i = 0; i < field.column.size(); ++i) {
                worst = std::fmax(worst, std::fabs(back.column[i] - field.column[i]));
                worst = std::fmax(worst, std::fabs(back.row[i] - field.row[i]));
            }
            EXPECT_LT(worst, 0.01) << format.extension << (format.displacement ? " -d" : "") << " file order " << file_order;
        }
    }
}

}  // namespace

// The manual page describes every format of the table, each in a section
// of its own named by its extension (".png with -d" for the displacement
// row), and no format the table lacks: a new row without its section, or a
// section left behind by a removed row, fails here.
TEST(ConvertFormats, TheManualPageHasASectionForEveryFormat) {
    std::ifstream manual(std::string(TABLES_SOURCE_DIR) + "/man/tableconvert.1");
    ASSERT_TRUE(manual.good());
    std::vector<std::string> sections;
    for (std::string line; std::getline(manual, line);) {
        if (line.rfind(".SS .", 0) == 0) sections.push_back(line.substr(4));
    }
    std::vector<std::string> expected;
    for (const file_format& format : file_formats()) {
        expected.push_back(std::string(format.extension) + (format.displacement ? " with \\-d" : ""));
    }
    std::sort(sections.begin(), sections.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sections, expected);
}
