#!/usr/bin/env bash
# Makes the Debian package from a build folder with CPack (the build is
# reused, nothing is compiled again), holds it to lintian (no error) and
# to what it must hold, installs it with dpkg into a scratch root (its own
# dpkg database; root or not, the machine's own packages are left alone),
# runs every program it installed (the list CMake writes into the build as
# programs.txt), the video module and the page's engine, then removes and
# purges it and checks that nothing of it is left.
#
#   tests/check_package.sh BUILD_FOLDER SOURCE_FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
fail() { echo "check_package: $*"; exit 1; }

for tool in cpack dpkg dpkg-deb dpkg-shlibdeps lintian gzip; do
  command -v "$tool" >/dev/null || fail "$tool is missing: the package cannot be made or checked (scripts/setup.sh installs it)"
done
mapfile -t programs <"$build/programs.txt"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The package, from the build's own CPack set-up, made in the scratch folder.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/made" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack could not make the package"; }
debs=("$scratch"/made/*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made ${#debs[@]} packages, not one"
deb=${debs[0]}
package=$(dpkg-deb -f "$deb" Package)
echo "Made $(basename "$deb") ($(stat -c %s "$deb") bytes)"

# lintian: its tags are shown; an error fails.
status=0
lintian --fail-on error --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges' "$scratch/lintian.log" || echo "lintian: no error, no warning"
[ "$status" -eq 0 ] || fail "lintian reports an error"

# Its dependencies are dpkg-shlibdeps' (every program needs the C library),
# and it has no maintainer scripts: nothing runs as it comes and goes.
dpkg-deb -f "$deb" Depends | grep -q '\blibc6\b' || fail "no libc6 among the dependencies: dpkg-shlibdeps did not run"
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'preinst|postinst|prerm|postrm' || true)
[ -z "$scripts" ] || fail "the package has maintainer scripts: $scripts"

# Installed into a scratch root with a database of its own; its
# dependencies are the machine's libraries, which the programs run with.
# dpkg wants ldconfig and start-stop-daemon on the PATH, as root's has them.
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
: >"$root/var/lib/dpkg/status"
dpkg_here() {
  PATH="$PATH:/usr/sbin:/sbin" dpkg --root="$root" --log="$scratch/dpkg.log" --force-not-root --force-depends "$@" \
    >"$scratch/dpkg.out" 2>&1 || { cat "$scratch/dpkg.out"; fail "dpkg $* failed"; }
}
outside_database() { (cd "$root" && find . -path ./var/lib/dpkg -prune -o -print | sort); }
before=$(outside_database)
dpkg_here -i "$deb"
[ "$(id -u)" -eq 0 ] && as="as root" || as="as $(id -un), not root"
echo "Installed with dpkg into a scratch root ($as): $(dpkg-query --root="$root" -L "$package" | wc -l) paths"

# What it holds: exactly the programs of the build's list, each with its
# manual page, the table file's page, every effect of the sources, the
# engine where the build made it, the README, the changelog and the
# copyright with musl's.
listing() { (cd "$root/$1" && ls | sort | tr '\n' ' '); }
expect() { [ "$2" = "$3" ] || fail "$1: $2, expected $3"; }
expect "programs" "$(listing usr/bin)" "$(printf '%s\n' "${programs[@]}" | sort | tr '\n' ' ')"
expect "manual pages" "$(listing usr/share/man/man1)" "$(printf '%s.1.gz\n' "${programs[@]}" | sort | tr '\n' ' ')"
expect "format page" "$(listing usr/share/man/man5)" "velumir-table.5.gz "
expect "effects" "$(listing "usr/share/$package/effects")" "$(cd "$source/effects" && ls ./*.eff | sed 's|^\./||' | sort | tr '\n' ' ')"
doc=$root/usr/share/doc/$package
expect "documents" "$(listing "usr/share/doc/$package")" "README.md.gz changelog.gz copyright "
grep -qF " $(head -n 1 "$source/core/maths/musl/COPYRIGHT")" "$doc/copyright" || fail "the copyright file lacks musl's"
engine=$root/usr/share/$package/engine/velumir_engine.js
if [ -f "$build/engine/velumir_engine.js" ]; then
  expect "engine" "$(listing "usr/share/$package/engine")" "velumir_engine.js velumir_engine.wasm "
else
  [ ! -e "$engine" ] || fail "an engine is installed that the build did not make"
fi

# Every installed program runs, from where dpkg put it.
bin=$root/usr/bin
for program in "${programs[@]}"; do
  "$bin/$program" --version | grep -q "^$program " || fail "installed $program does not run"
done
"$bin/spacegen" "$scratch/space.tab" >/dev/null
[ "$(stat -c %s "$scratch/space.tab")" = 130560 ] || fail "installed spacegen wrote no table"
# The video module, found beside the installed programs.
if [ -f "$root/usr/lib/$package/tablepreview-video.so" ]; then
  "$bin/tablepreview" -f4 -z1 "$scratch/space.tab" "$scratch/space.mp4" >/dev/null ||
    fail "installed tablepreview wrote no video"
fi
# The installed engine makes from an installed effect the table that the
# installed tablegen makes.
effects=("$root/usr/share/$package/effects"/*.eff)
effect=${effects[0]}
"$bin/tablegen" -w wrap -r nearest -s 1 -f "$effect" "$scratch/tablegen.tab" >/dev/null
if [ -f "$engine" ]; then
  node=$(command -v node || command -v nodejs) || fail "node is missing: the installed engine cannot be run"
  "$node" -e '
    const fs = require("fs");
    const [engine, effect, out] = process.argv.slice(1);
    const velumir = require(engine)();
    const made = velumir.computeTable({ text: fs.readFileSync(effect, "utf8"), origin: effect, byLine: true,
                                        edges: "wrap", rounding: "nearest", seed: "1" });
    if (!made.made) { process.stdout.write(made.lines); process.exit(1); }
    fs.writeFileSync(out, velumir.table());' "$engine" "$effect" "$scratch/engine.tab" ||
    fail "the installed engine made no table of $effect"
  cmp -s "$scratch/engine.tab" "$scratch/tablegen.tab" || fail "the installed engine and tablegen make different tables"
fi

# Removed, then purged: after each, nothing of the package is left.
dpkg_here -r "$package"
expect "left after dpkg -r" "$(outside_database | tr '\n' ' ')" "$(echo "$before" | tr '\n' ' ')"
dpkg_here -P "$package"
expect "left after dpkg -P" "$(outside_database | tr '\n' ' ')" "$(echo "$before" | tr '\n' ' ')"
left=$(cd "$root/var/lib/dpkg/info" && ls | grep -F "$package" || true)
[ -z "$left" ] && ! dpkg-query --root="$root" -W "$package" >/dev/null 2>&1 ||
  fail "dpkg still knows the package after dpkg -P: $left"
echo "${#programs[@]} programs ran from the package; dpkg -r and -P left nothing"
