#!/usr/bin/env bash
# The page's WebM muxer, webm-muxer (MIT) from the npm registry through npm
# itself, at one version whose bytes are checked against its published
# integrity: the page bundles its build/webm-muxer.js at build time.
#   scripts/fetch-webm-muxer.sh FOLDER     (gives FOLDER/webm-muxer.js)
# A second run with the file there does nothing.
set -euo pipefail
folder=$1
version=5.1.4
integrity=sha512-ditzgFVFbfqPaugkIr4mGhAdob5K9HY6Rzlh7TRsA368yA1sp/m5O7nQCcMLdgFDeNGtFPg8B+MeXLtpzKWX6Q==
mkdir -p "$folder"
[ -s "$folder/webm-muxer.js" ] && [ "$(cat "$folder/version" 2>/dev/null)" = "$version" ] && exit 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "webm-muxer@$version" >/dev/null)
tarball=$work/webm-muxer-$version.tgz
got="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w 0)"
if [ "$got" != "$integrity" ]; then
  echo "fetch-webm-muxer.sh: webm-muxer $version is not the package published ($got)" >&2
  exit 1
fi
tar -xzf "$tarball" -C "$work" package/build/webm-muxer.js package/LICENSE
cp "$work/package/LICENSE" "$folder/LICENSE"
cp "$work/package/build/webm-muxer.js" "$folder/webm-muxer.js"
echo "$version" >"$folder/version"
