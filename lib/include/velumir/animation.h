/* What a table does, as tablepreview shows it: its animation's frames in
 * memory, and the animation encoded (a GIF, a lossless WebP, a video where
 * the build has FFmpeg's libraries), a flow map or a still picture, into
 * memory or a file, with tablepreview's bytes for the same switches. The
 * switches are an opaque handle of their own, made with tablepreview's
 * defaults: 64 frames, zoom 2, 4/100 s apart, from the burning wave form,
 * row 0 at the bottom. */
#ifndef VELUMIR_ANIMATION_H
#define VELUMIR_ANIMATION_H

#include <stddef.h>

#include "status.h"
#include "table.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct velumir_animation velumir_animation;

/* Bytes the library made (a file's content, frames' pixels): an opaque
 * handle, freed with velumir_bytes_free(). */
typedef struct velumir_bytes velumir_bytes;

/* New switches, tablepreview's defaults. */
VELUMIR_API velumir_status velumir_animation_new(velumir_animation** animation);

/* The frames of the animation, 1 to 1000 (-f); 64 by default. */
VELUMIR_API velumir_status velumir_animation_set_frames(velumir_animation* animation, long frames);

/* Each cell drawn as zoom x zoom pixels, 1 to 4 (-z); 2 by default. */
VELUMIR_API velumir_status velumir_animation_set_zoom(velumir_animation* animation, int zoom);

/* The delay between frames in hundredths of a second, 1 to 100 (-d); 4 by
 * default. It takes the place of a rate given before. */
VELUMIR_API velumir_status velumir_animation_set_delay(velumir_animation* animation, int hundredths);

/* Or the frames per second, 1 to 120 (-r), in place of the delay. */
VELUMIR_API velumir_status velumir_animation_set_rate(velumir_animation* animation, int per_second);

/* The start picture, a PNG or JPEG file (-i), read by tablepreview's
 * readers when the animation is made; null for the burning wave form. */
VELUMIR_API velumir_status velumir_animation_set_picture(velumir_animation* animation, const char* name);

/* The start picture in its colours (-c), a GIF's palette flat instead of
 * dithered (-cflat) when flat is not 0; colour 0: in grey. */
VELUMIR_API velumir_status velumir_animation_set_colour(velumir_animation* animation, int colour, int flat);

/* A lossless video in RGB instead of 4:2:0 (-l). */
VELUMIR_API velumir_status velumir_animation_set_lossless(velumir_animation* animation, int lossless);

/* A .png as the still picture after the frames (-s), not the flow map. */
VELUMIR_API velumir_status velumir_animation_set_still(velumir_animation* animation, int still);

/* VELUMIR_UPRIGHT (row 0 at the bottom, as the display shows it; the
 * default) or VELUMIR_FILE_ORDER (row 0 at the top, -t). */
VELUMIR_API velumir_status velumir_animation_set_order(velumir_animation* animation, int order);

/* The table's name where an output shows it (a page names its table by
 * its file's name alone, as tablepreview does); "table.tab" by default. */
VELUMIR_API velumir_status velumir_animation_set_table_name(velumir_animation* animation, const char* name);

/* Frees the switches; null is allowed. */
VELUMIR_API void velumir_animation_free(velumir_animation* animation);

/* Writes what tablepreview writes for the table into the file `name`,
 * chosen by its ending as tablepreview chooses it (.gif, .webp, .webm,
 * .mp4, .png, .html, or a folder of PNG frames for a name ending in /),
 * whole or not at all; an output that is the start picture is refused. */
VELUMIR_API velumir_status velumir_animation_write(const velumir_animation* animation, const velumir_table* table,
                                                   const char* name);

/* The same into memory: `ending` (".gif", ".webp", ".webm", ".mp4",
 * ".png" or ".html") says what is made, as a file's name would. */
VELUMIR_API velumir_status velumir_animation_encode(const velumir_animation* animation, const velumir_table* table,
                                                    const char* ending, velumir_bytes** bytes);

/* The animation's frames as tablepreview draws them into a folder of PNG
 * frames: frame after frame, each 204 zoom rows of 320 zoom pixels, rows
 * top to bottom on screen, three bytes (R, G, B) a pixel. */
VELUMIR_API velumir_status velumir_animation_frames(const velumir_animation* animation, const velumir_table* table,
                                                    velumir_bytes** frames);

/* The bytes' first byte, or null for a null handle. */
VELUMIR_API const unsigned char* velumir_bytes_data(const velumir_bytes* bytes);

/* How many bytes there are, 0 for a null handle. */
VELUMIR_API size_t velumir_bytes_size(const velumir_bytes* bytes);

/* Frees the bytes; null is allowed. */
VELUMIR_API void velumir_bytes_free(velumir_bytes* bytes);

#ifdef __cplusplus
}
#endif

#endif
