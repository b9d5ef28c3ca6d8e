/* The three generators, with the programs' bytes for the same numbers:
 * spacegen, smokegen and hurricanegen. Each takes a speed (clamped into 30
 * to 300) and a randomness (clamped into 0 to 100) and starts the one
 * random source afresh, as every run of a program does. The programs first
 * keep the low 16 bits of the number a word gives ("40000" is -25536, so
 * speed 30); the library takes the number itself (40000: speed 300). */
#ifndef VELUMIR_GENERATORS_H
#define VELUMIR_GENERATORS_H

#include "status.h"
#include "table.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VELUMIR_DEFAULT_SPEED 100
#define VELUMIR_MIN_SPEED 30
#define VELUMIR_MAX_SPEED 300
#define VELUMIR_DEFAULT_RANDOMNESS 70
#define VELUMIR_MIN_RANDOMNESS 0
#define VELUMIR_MAX_RANDOMNESS 100

/* spacegen: flight forward through space, or backward when `reverse` is
 * not 0 (the program's fourth word). */
VELUMIR_API velumir_status velumir_space_table(int speed, int randomness, int reverse, velumir_table** table);

/* smokegen: smoke rising from the burning wave forms. */
VELUMIR_API velumir_status velumir_smoke_table(int speed, int randomness, velumir_table** table);

/* hurricanegen's slowing (-s): the movements along x, along y, or both
 * scaled by 2500 / (distance^2 + 1); hurricanegen's default is
 * VELUMIR_SLOW_Y. */
#define VELUMIR_SLOW_NONE 0
#define VELUMIR_SLOW_X 1
#define VELUMIR_SLOW_Y 2
#define VELUMIR_DEFAULT_CENTER_X 106
#define VELUMIR_DEFAULT_CENTER_Y 92

/* hurricanegen: a spiral around the center (column center_x, clamped into
 * 0 to 319, and row center_y, into 0 to 203; -c), slowed by `slowing`
 * (VELUMIR_SLOW_X | VELUMIR_SLOW_Y; -s), turning the other way when
 * `reverse` is not 0 (-r). Any other bit of `slowing` is refused. */
VELUMIR_API velumir_status velumir_hurricane_table(int speed, int randomness, int slowing, int center_x, int center_y,
                                                   int reverse, velumir_table** table);

#ifdef __cplusplus
}
#endif

#endif
