/* Read first by every file of musl/ (the build gives it with -include).
 *
 * The functions and tables of musl's maths library, vendored in musl/, under
 * names of their own: the programs link the C library's maths too (and other
 * libraries call it), so a sin() of ours would take its place in the whole
 * program. maths.hpp calls them by these names. */
#ifndef TABLES_MUSL_NAMES_H
#define TABLES_MUSL_NAMES_H

#define acos musl_acos
#define asin musl_asin
#define atan musl_atan
#define atan2 musl_atan2
#define cos musl_cos
#define cosh musl_cosh
#define exp musl_exp
#define expm1 musl_expm1
#define fabs musl_fabs
#define floor musl_floor
#define hypot musl_hypot
#define log musl_log
#define log10 musl_log10
#define pow musl_pow
#define scalbn musl_scalbn
#define sin musl_sin
#define sinh musl_sinh
#define tan musl_tan
#define tanh musl_tanh
#define __cos musl___cos
#define __sin musl___sin
#define __tan musl___tan
#define __expo2 musl___expo2
#define __rem_pio2 musl___rem_pio2
#define __rem_pio2_large musl___rem_pio2_large
#define __math_divzero musl___math_divzero
#define __math_invalid musl___math_invalid
#define __math_oflow musl___math_oflow
#define __math_uflow musl___math_uflow
#define __math_xflow musl___math_xflow
#define __exp_data musl___exp_data
#define __log_data musl___log_data
#define __pow_log_data musl___pow_log_data

/* musl's build marks its internal names hidden; in a static library of
 * ours, renamed, they need no mark. */
#define hidden

/* exp, log and pow use a fused multiply-add where the compiler says one is
 * fast (x86-64 with -march=native, arm64), which rounds once where the
 * separate multiply and add round twice. WebAssembly has none: both sides
 * take the separate steps. */
#undef __FP_FAST_FMA

#endif
