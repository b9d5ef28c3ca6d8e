/* The VELUMIR table library: everything, for one include.
 *
 *     #include <velumir/velumir.h>      cc prog.c $(pkg-config --cflags --libs velumir)
 */
#ifndef VELUMIR_VELUMIR_H
#define VELUMIR_VELUMIR_H

#include "algebra.h"
#include "animation.h"
#include "effect.h"
#include "flow.h"
#include "formats.h"
#include "generators.h"
#include "status.h"
#include "table.h"

#endif
