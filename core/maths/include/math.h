/* <math.h> for the vendored musl files alone (musl/), in place of the C
 * library's: that one declares names of its own (glibc's __sin, say) that
 * musl's internal functions share with other types. Only what those files
 * use, under the names of musl_names.h. */
#ifndef TABLES_MUSL_MATH_H
#define TABLES_MUSL_MATH_H

#include <float.h>

/* Doubles are evaluated as doubles on both sides (SSE2, WebAssembly). */
typedef double double_t;
typedef float float_t;

#define NAN (__builtin_nanf(""))
#define INFINITY (__builtin_inff())
#define isnan(x) __builtin_isnan(x)
/* The square root is correctly rounded by IEEE 754's own rule: one
 * instruction on both sides (sqrtsd, f64.sqrt), as musl itself does on
 * x86-64. */
#define sqrt(x) __builtin_sqrt(x)

double acos(double);
double asin(double);
double atan(double);
double atan2(double, double);
double cos(double);
double cosh(double);
double exp(double);
double expm1(double);
double fabs(double);
double floor(double);
double hypot(double, double);
double log(double);
double log10(double);
double pow(double, double);
double scalbn(double, int);
double sin(double);
double sinh(double);
double tan(double);
double tanh(double);

#endif
