/*
 * Decodes a picture from an open descriptor straight into the grid, row by row, and returns it as
 * a grey frame with its size and plan.
 */
#include "picture_frames.hpp"

#include <unistd.h>

#include <cstdio>

#include "start_pictures.hpp"

problem read_picture_frame(int fd, frame_fitting fitting, edge_rule edges, picture_frame& frame) {
    problem found;
    // fclose closes the descriptor under its stream, so the stream gets a duplicate and the
    // caller's stays open.
    const int own = dup(fd);
    FILE* file = own >= 0 ? fdopen(own, "rb") : nullptr;
    if (file == nullptr) {
        if (own >= 0) close(own);
        found.kind = problem_kind::flow_picture_not_read;
        return found;
    }
    grid_scaler scaler;
    // The plan needs the picture's size, so scaling starts here, before the first row arrives.
    const picture_rows into_the_grid = [&](int width, int height) -> picture_row_takers {
        frame.width = width;
        frame.height = height;
        frame.plan = plan_grid(width, height, fitting);
        scaler = start_scaling(frame.plan, false);
        return {[&scaler](int y, const uint8_t* rgba) { add_source_row(scaler, y, rgba); },
                [&scaler](int y, const uint8_t* grey) { add_grey_source_row(scaler, y, grey); }};
    };
    picture_kind kind = picture_kind::png;
    const problem read = read_picture_rows(file, into_the_grid, kind);
    std::fclose(file);
    if (read) return read;  // the pictures' own row; the caller names the picture
    frame.grey = finish_frame(scaler, edges);
    return found;
}
