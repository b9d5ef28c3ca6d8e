// The writers of tablepreview's outputs and the lines that announce them,
// one pair for each row of output_kinds(). A writer writes the output
// that the frame created (or, for a folder, each frame's file) and says
// how it ended; it never prints, and tells of each frame drawn through
// the progress it is given.
#pragma once

#include <string>

#include "preview_run.hpp"

std::string announce_gif(const preview_run& run);
preview_end write_gif(const preview_run& run, output_file& output, const frame_progress& progress);

std::string announce_webp(const preview_run& run);
preview_end write_webp(const preview_run& run, output_file& output, const frame_progress& progress);

std::string announce_video(const preview_run& run);
preview_end write_video(const preview_run& run, output_file& output, const frame_progress& progress);

std::string announce_frames(const preview_run& run);
preview_end write_frames(const preview_run& run, output_file& output, const frame_progress& progress);

std::string announce_still(const preview_run& run);
preview_end write_still(const preview_run& run, output_file& output, const frame_progress& progress);

std::string announce_flow_map(const preview_run& run);
preview_end write_flow_map(const preview_run& run, output_file& output, const frame_progress& progress);

std::string announce_page(const preview_run& run);
preview_end write_page(const preview_run& run, output_file& output, const frame_progress& progress);
