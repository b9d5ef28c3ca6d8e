# The maths library of the core (maths.hpp, included as "maths/maths.hpp"
# from core/): musl's files in musl/, for the programs (core/CMakeLists.txt)
# and for the page's engine (engine/CMakeLists.txt) alike.
# tables_add_maths(TARGET ROOT) adds them to TARGET, ROOT being the
# repository's folder; C must be enabled there.
set(TABLES_MATHS_FILES
  __cos.c __expo2.c __math_divzero.c __math_invalid.c __math_oflow.c __math_uflow.c __math_xflow.c
  __rem_pio2.c __rem_pio2_large.c __sin.c __tan.c
  acos.c asin.c atan.c atan2.c cos.c cosh.c exp.c exp_data.c expm1.c fabs.c floor.c hypot.c
  log.c log10.c log_data.c pow.c pow_data.c scalbn.c sin.c sinh.c tan.c tanh.c)

# The same bits on both sides: no fused multiply-add (a compiler may fuse
# a * b + c where the processor has one, WebAssembly has none), no errno
# (a square root is one instruction), musl's own C dialect, and no
# link-time optimisation that could inline them into code built otherwise.
# Warnings are musl's to mend, not ours: the files stay as musl ships them.
set(TABLES_MATHS_OPTIONS -std=c99 -O2 -ffp-contract=off -fno-math-errno -fno-lto -w)

function(tables_add_maths target root)
  set(folder ${root}/core/maths)
  list(TRANSFORM TABLES_MATHS_FILES PREPEND ${folder}/musl/ OUTPUT_VARIABLE files)
  target_sources(${target} PRIVATE ${files})
  set_source_files_properties(${files} TARGET_DIRECTORY ${target} PROPERTIES
    COMPILE_OPTIONS "${TABLES_MATHS_OPTIONS};-include;${folder}/musl_names.h"
    INCLUDE_DIRECTORIES "${folder}/include;${folder}/musl")
endfunction()
