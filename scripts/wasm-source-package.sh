# Sourced by the WebAssembly build scripts (build-wasm-muparser.sh,
# build-wasm-pictures.sh): Debian's own source package of the library the
# native programs link, fetched through a private apt setup under a work
# folder, so that nothing of the system's apt setup changes (the deb-src
# list, the package lists and the cache all live there).
#
#   fetch_source_package WORK SOURCE_PACKAGE VERSION   -> prints the source tree's path
#   source_version BINARY_PACKAGE                      -> prints its source version

source_version() {
  dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true
}

fetch_source_package() {
  local work=$1 package=$2 version=$3
  local apt_dir="$work/apt"
  if [ ! -f "$apt_dir/ready" ]; then
    rm -rf "$apt_dir"
    mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    : >"$apt_dir/sources.list"
    # One-line lists: "deb [options] URI SUITE COMPONENTS" becomes "deb-src ...".
    local list
    for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$list" ] || continue
      sed -n -E 's/^[[:space:]]*deb[[:space:]]+(.*\/debian(-security)?\/?[[:space:]].*)$/deb-src \1/p' "$list" \
        >>"$apt_dir/sources.list"
    done
    # deb822 lists: every stanza whose URIs are Debian's, with "Types: deb-src".
    for list in /etc/apt/sources.list.d/*.sources; do
      [ -f "$list" ] || continue
      awk 'BEGIN { RS = ""; ORS = "\n\n" }
           /(^|\n)URIs:[^\n]*\/debian(-security)?\/?([ \t\n]|$)/ {
             gsub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$list" \
        >"$apt_dir/parts/$(basename "$list")"
    done
    if [ ! -s "$apt_dir/sources.list" ] && ! grep -qs . "$apt_dir"/parts/*.sources; then
      echo "no Debian sources in /etc/apt to take the source packages from" >&2
      return 1
    fi
    apt-get "${WASM_APT_OPTIONS[@]}" -qq update >&2 || return 1
    touch "$apt_dir/ready"
  fi
  local source_dir="$work/source-$package"
  rm -rf "$source_dir"
  mkdir -p "$source_dir"
  # The installed version, or, when the archive no longer has its source
  # (a stable update replaced it), the nearest the archive still serves:
  # updates of a stable release mend security holes and leave the decoding
  # alone.
  local tried
  for tried in "$version" $(apt-cache "${WASM_APT_OPTIONS[@]}" showsrc "$package" 2>/dev/null |
                             sed -n 's/^Version: //p' | sort -r -V); do
    rm -rf "${source_dir:?}"/*
    if (cd "$source_dir" && apt-get "${WASM_APT_OPTIONS[@]}" -qq source "$package${tried:+=$tried}" >/dev/null 2>&1); then
      [ "$tried" = "$version" ] || echo "$package $version: its source is no longer served; built $tried" >&2
      find "$source_dir" -mindepth 1 -maxdepth 1 -type d | head -n 1
      return 0
    fi
  done
  return 1
}

# Dir::Cache::pkgcache and srcpkgcache empty: the caches stay in memory.
wasm_apt_options() {
  local apt_dir="$1/apt"
  WASM_APT_OPTIONS=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
                    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
                    -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" -o "APT::Sandbox::User=root")
}
