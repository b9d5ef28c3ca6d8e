#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks that it holds every
# program (the list CMake writes into the build as programs.txt) with its
# manual page, the table file's page, and that the installed programs run.
set -euo pipefail
build_dir=$1
mapfile -t programs <"$build_dir/programs.txt"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

expected_programs=$(printf '%s\n' "${programs[@]}" | sort | tr '\n' ' ' | sed 's/ $//')
installed=$(cd "$prefix/bin" && ls | sort | tr '\n' ' ' | sed 's/ $//')
[ "$installed" = "$expected_programs" ] || { echo "programs: $installed, expected $expected_programs"; exit 1; }
expected_pages=$( (printf 'man1/%s.1\n' "${programs[@]}"; echo man5/velumir-table.5) | sort | tr '\n' ' ' | sed 's/ $//')
pages=$(cd "$prefix/share/man" && ls man1/* man5/* | sort | tr '\n' ' ' | sed 's/ $//')
[ "$pages" = "$expected_pages" ] || { echo "pages: $pages, expected $expected_pages"; exit 1; }

for program in "${programs[@]}"; do
  "$prefix/bin/$program" --version | grep -q "^$program " || { echo "installed $program does not run"; exit 1; }
done
"$prefix/bin/spacegen" "$prefix/t.tab" >/dev/null
[ "$(stat -c %s "$prefix/t.tab")" = 130560 ] || { echo "installed spacegen wrote no table"; exit 1; }
echo "${#programs[@]} programs and $((${#programs[@]} + 1)) manual pages installed"
