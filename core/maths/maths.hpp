// The maths every table depends on, from one source for the programs and
// for the page's engine in WebAssembly: musl's maths library, vendored in
// musl/ (MIT, see musl/COPYRIGHT) and compiled into both with the same
// flags (maths.cmake). The C library's own functions are other code on each
// side (glibc's, emscripten's) and give other last bits, so a table made
// in the page would differ from the same command's.
//
// The square root, ceiling, truncation, absolute value, remainder and
// rounding to the nearest whole number are exact by IEEE 754's rules and
// the same everywhere (one instruction or a few bit operations): they are
// here so that every call goes one way.
#pragma once

extern "C" {
double musl_acos(double);
double musl_asin(double);
double musl_atan(double);
double musl_atan2(double, double);
double musl_cos(double);
double musl_cosh(double);
double musl_exp(double);
double musl_floor(double);
double musl_hypot(double, double);
double musl_log(double);
double musl_log10(double);
double musl_pow(double, double);
double musl_sin(double);
double musl_sinh(double);
double musl_tan(double);
double musl_tanh(double);
}

namespace maths {

inline double sin(double x) { return musl_sin(x); }
inline double cos(double x) { return musl_cos(x); }
inline double tan(double x) { return musl_tan(x); }
inline double asin(double x) { return musl_asin(x); }
inline double acos(double x) { return musl_acos(x); }
inline double atan(double x) { return musl_atan(x); }
inline double atan2(double y, double x) { return musl_atan2(y, x); }
inline double sinh(double x) { return musl_sinh(x); }
inline double cosh(double x) { return musl_cosh(x); }
inline double tanh(double x) { return musl_tanh(x); }
inline double exp(double x) { return musl_exp(x); }
inline double log(double x) { return musl_log(x); }
inline double log10(double x) { return musl_log10(x); }
inline double pow(double x, double y) { return musl_pow(x, y); }
inline double hypot(double x, double y) { return musl_hypot(x, y); }
inline double floor(double x) { return musl_floor(x); }
inline double sqrt(double x) { return __builtin_sqrt(x); }
inline double ceil(double x) { return __builtin_ceil(x); }
inline double trunc(double x) { return __builtin_trunc(x); }
inline double fabs(double x) { return __builtin_fabs(x); }
inline double fmod(double x, double y) { return __builtin_fmod(x, y); }
// Half away from zero, inline: the C library's lround is a call, once per
// pixel of every picture read. Below 2^52 the fraction x - trunc(x) is
// exact, so the half-way test is; beyond, and for NaN, the library's.
inline long lround(double x) {
    if (!(__builtin_fabs(x) < 4503599627370496.0)) return __builtin_lround(x);
    const long whole = static_cast<long>(x);  // toward zero
    const double rest = x - static_cast<double>(whole);
    return whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
}

}  // namespace maths
