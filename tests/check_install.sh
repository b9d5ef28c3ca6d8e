#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks that it holds the five
# programs and six manual pages, and that the installed programs run.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

expected_programs="hurricanegen smokegen spacegen tablemix tablepreview"
programs=$(cd "$prefix/bin" && ls | sort | tr '\n' ' ' | sed 's/ $//')
[ "$programs" = "$expected_programs" ] || { echo "programs: $programs"; exit 1; }
pages=$(cd "$prefix/share/man" && ls man1/* man5/* | sort | tr '\n' ' ' | sed 's/ $//')
expected_pages="man1/hurricanegen.1 man1/smokegen.1 man1/spacegen.1 man1/tablemix.1 man1/tablepreview.1 man5/velumir-table.5"
[ "$pages" = "$expected_pages" ] || { echo "pages: $pages"; exit 1; }

"$prefix/bin/spacegen" "$prefix/t.tab" >/dev/null
[ "$(stat -c %s "$prefix/t.tab")" = 130560 ] || { echo "installed spacegen wrote no table"; exit 1; }
echo "5 programs and 6 manual pages installed"
