// The live viewer: one self-contained HTML page that runs the animation
// model of tablepreview in a browser, with the table, the model's
// constants and the run's switches written into it by this program.
#pragma once

#include <string>

#include "preview_model.hpp"

struct viewer_settings {
    const char* table_name = "";
    row_order order = row_order::bottom_up;
    int zoom = 2;
    int frames_per_second = 25;
    int full_length = 0;                     // 0: the table's longest offset
    const brightness_picture* start = nullptr;  // in screen order (rows top to bottom), or none
};

std::string viewer_page(const table_entries& table, const viewer_settings& settings);

// Standard base64 with padding, as the page's atob() reads it.
std::string base64(const uint8_t* bytes, size_t size);
