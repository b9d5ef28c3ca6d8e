/*
 * Gives the absolute value by clearing the sign bit.
 */
#include <math.h>
#include <stdint.h>

double fabs(double x)
{
	union {double f; uint64_t i;} u = {x};
	/* -1ULL/2 is 0x7fffffffffffffff, so -0.0 becomes +0.0. */
	u.i &= -1ULL/2;
	return u.f;
}
