// What the files of the algebra share, and nothing outside them includes:
// a cell's column and row, the marks' short ways, and an empty field.
#pragma once

#include <cstddef>
#include <cstdint>

#include "table_algebra.hpp"

inline constexpr size_t CELLS = static_cast<size_t>(TABLE_CELLS);

inline int column_of(int32_t cell) { return static_cast<int>(cell % TABLE_WIDTH); }
inline int row_of(int32_t cell) { return static_cast<int>(cell / TABLE_WIDTH); }

inline uint16_t index_of(int x, int y) { return static_cast<uint16_t>(y * TABLE_WIDTH + x); }

// Marks that say something: none given, or none set (empty), are nullptr,
// so that the loops ask one pointer.
inline const edge_marks* live(const edge_marks* marks) { return marks != nullptr && !marks->empty() ? marks : nullptr; }
inline bool marked(const edge_marks* marks, size_t cell) { return marks != nullptr && (*marks)[cell] != 0; }

// The remainder in 0..size-1, for negative values too.
inline int wrap_into(int value, int size) {
    const int rest = value % size;
    return rest < 0 ? rest + size : rest;
}

// A field of the same cells' marks, its positions still to be filled in.
source_field empty_like(const source_field& field);
