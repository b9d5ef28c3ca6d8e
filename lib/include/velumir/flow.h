/* tableflow: a table from real footage, the motion between two pictures
 * or of a video clip, measured by OpenCV's optical flow, with tableflow's
 * bytes for the same inputs and options. */
#ifndef VELUMIR_FLOW_H
#define VELUMIR_FLOW_H

#include <stddef.h>

#include "status.h"
#include "table.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The table that moves the picture `first` onto the picture `second` (PNG
 * or JPEG files of one size), or, with `second` null, the motion of the
 * video clip `first` (any container and codec FFmpeg's libraries read),
 * as tableflow makes it. `options` are tableflow's own options as its
 * command line gives them, `count` words ({"-m", "farneback"}, {"-n",
 * "5", "-w", "wrap"}; none: its defaults), read and refused as tableflow
 * reads them. Every input is checked before any work. */
VELUMIR_API velumir_status velumir_flow_table(const char* first, const char* second, const char* const* options,
                                              size_t count, velumir_table** table);

#ifdef __cplusplus
}
#endif

#endif
