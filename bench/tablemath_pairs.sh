#!/usr/bin/env bash
# tablemath against the floor, measured in interleaved pairs: the floor is
# a C program that reads a table and writes one (what every tablemath run
# must do at least); each round runs the floor and then the operation, one
# right after the other, so that both see the same machine. Prints a
# Markdown table of wall times (the best and the median of the rounds, and
# the median of the rounds' ratios to the floor) and a paragraph.
#   bench/tablemath_pairs.sh [BUILD_DIRECTORY [ROUNDS]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/release}" && pwd)
rounds=${2:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The floor, and the harness that runs pairs: both plain C, built as the
# programs are built.
cat >floor.c <<'EOF'
#include <stdio.h>
int main(int argc, char** argv) {
    static unsigned char table[130560];
    if (argc != 3) return 1;
    FILE* in = fopen(argv[1], "rb");
    if (in == NULL || fread(table, 1, sizeof table, in) != sizeof table) return 2;
    fclose(in);
    FILE* out = fopen(argv[2], "wb");
    if (out == NULL) return 2;
    const int written = fwrite(table, 1, sizeof table, out) == sizeof table;
    return fclose(out) == 0 && written ? 0 : 3;
}
EOF
cat >pairs.c <<'EOF'
// pairs ROUNDS FLOOR... -- COMMAND...: runs the two commands in turn ROUNDS
// times and prints, in milliseconds, the floor's best and median, the
// command's best and median, and the median of the rounds' ratios.
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
extern char** environ;
static double run(char** words) {
    struct timespec a, b;
    pid_t pid;
    int status;
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    clock_gettime(CLOCK_MONOTONIC, &a);
    if (posix_spawn(&pid, words[0], &quiet, NULL, words, environ) != 0) exit(2);
    waitpid(pid, &status, 0);
    clock_gettime(CLOCK_MONOTONIC, &b);
    posix_spawn_file_actions_destroy(&quiet);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "%s failed\n", words[0]);
        exit(3);
    }
    return (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
}
static int by_value(const void* x, const void* y) {
    const double a = *(const double*)x, b = *(const double*)y;
    return a < b ? -1 : a > b;
}
static double median(double* v, int n) {
    qsort(v, n, sizeof *v, by_value);
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
int main(int argc, char** argv) {
    const int rounds = atoi(argv[1]);
    char** floor = argv + 2;
    int split = 2;
    while (strcmp(argv[split], "--") != 0) ++split;
    argv[split] = NULL;
    char** command = argv + split + 1;
    double* f = calloc(rounds, sizeof *f);
    double* c = calloc(rounds, sizeof *c);
    double* r = calloc(rounds, sizeof *r);
    for (int i = 0; i < 5; ++i) run(floor), run(command);  // warm the caches
    for (int i = 0; i < rounds; ++i) {
        f[i] = run(floor);
        c[i] = run(command);
        r[i] = c[i] / f[i];
    }
    const double ratio = median(r, rounds);
    const double floor_median = median(f, rounds), command_median = median(c, rounds);
    printf("%.3f %.3f %.3f %.3f %.2f\n", f[0], floor_median, c[0], command_median, ratio);
    return 0;
}
EOF
cc -O2 -o floor floor.c
cc -O2 -o pairs pairs.c

"$build/hurricanegen/hurricanegen" storm.tab >/dev/null
"$build/smokegen/smokegen" smoke.tab >/dev/null
"$build/spacegen/spacegen" space.tab >/dev/null
convert -size 320x204 xc:black -fill white -draw "circle 106,111 106,181" -depth 8 -colorspace Gray disc.png
"$build/tableconvert/tableconvert" storm.tab storm.flo >/dev/null
math=$build/tablemath/tablemath

# operation | target (the ratio to the floor it should stay within) | words
operations=(
  "then storm identity|1.5|-o out.tab then storm.tab identity"
  "then storm smoke storm|1.5|-o out.tab then storm.tab smoke.tab storm.tab"
  "mirror xy storm|1.5|mirror xy storm.tab out.tab"
  "shift 100 40 storm|1.5|shift 100 40 storm.tab out.tab"
  "invert storm|2.5|invert storm.tab out.tab"
  "invert space|2.5|invert space.tab out.tab"
  "blend 50 storm smoke|2.5|blend 50 storm.tab smoke.tab out.tab"
  "mask disc storm smoke|2.5|mask disc.png storm.tab smoke.tab out.tab"
  "scale -1.5 storm||scale -1.5 storm.tab out.tab"
  "repeat 10000 storm||repeat 10000 storm.tab out.tab"
  "period storm||period storm.tab"
  "scale 0.5 of a flow (.flo)||scale 0.5 storm.flo out.tab"
)
echo "| tablemath | floor best ms | floor median ms | best ms | median ms | ratio to the floor (median of pairs) | target |"
echo "|---|---:|---:|---:|---:|---:|---:|"
within=0
measured=0
for row in "${operations[@]}"; do
  IFS='|' read -r name target words <<<"$row"
  read -r -a arguments <<<"$words"
  read -r floor_best floor_median best median ratio < <(./pairs "$rounds" ./floor storm.tab floor-out.tab -- "$math" "${arguments[@]}")
  echo "| $name | $floor_best | $floor_median | $best | $median | $ratio | ${target:--} |"
  if [ -n "$target" ]; then
    measured=$((measured + 1))
    if awk -v r="$ratio" -v t="$target" 'BEGIN { exit !(r <= t) }'; then within=$((within + 1)); fi
  fi
done >rows.md
cat rows.md
echo
echo "Measured on $(nproc) cores at a load of $(cut -d' ' -f1 /proc/loadavg), $rounds interleaved pairs each:"
echo "$within of the $measured operations with a target are within it. The floor reads a table and"
echo "writes one with stdio; tablemath also writes its output whole or not at all (a temporary file"
echo "renamed into place) and links libstdc++ and its picture libraries statically, so that no"
echo "shared runtime is loaded at its start."
