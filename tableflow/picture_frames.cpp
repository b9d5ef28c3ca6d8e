#include "picture_frames.hpp"

#include <unistd.h>

#include <cstdio>

#include "start_pictures.hpp"

std::string read_picture_frame(int fd, frame_fitting fitting, edge_rule edges, picture_frame& frame) {
    const int own = dup(fd);
    FILE* file = own >= 0 ? fdopen(own, "rb") : nullptr;
    if (file == nullptr) {
        if (own >= 0) close(own);
        return "cannot be read";
    }
    frame_scaler scaler;
    const picture_rows into_the_grid = [&](int width, int height) -> picture_row_taker {
        frame.width = width;
        frame.height = height;
        frame.plan = plan_grid(width, height, fitting);
        scaler = start_frame(frame.plan);
        return [&scaler](int y, const uint8_t* rgba) { add_frame_row(scaler, y, rgba, 4); };
    };
    picture_kind kind = picture_kind::png;
    const problem read = read_picture_rows(file, into_the_grid, kind);
    std::fclose(file);
    if (read) return picture_problem_words(read);
    frame.grey = finish_frame(scaler, edges);
    return "";
}
