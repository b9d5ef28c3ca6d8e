/*
 * Holds the one generator state that all callers of random15() advance.
 */
#include "random15.hpp"

random15_source random15_global;
