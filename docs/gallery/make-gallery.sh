#!/usr/bin/env bash
# Remakes the gallery from its scenes (scenes.txt, NAME.json): each
# scene's animation, NAME.webp, by its script (NAME.sh: the page's own
# script of the scene and its tablepreview line, which the test
# GalleryInBrowser.EachScenesTableIsItsScripts holds to the page), run
# with the suite's programs in a folder of its own; the page the links
# open, studio.html (tablegen's, not kept in git); and README.md, with a
# link to each scene. Run from anywhere:
#   docs/gallery/make-gallery.sh [BUILD_FOLDER]   (default build/release)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build/release}" && pwd)
for program in tablegen tablemath spacegen smokegen hurricanegen tableconvert tablepreview; do
  PATH="$build/$program:$PATH"
done
export PATH
cd "$here"

tablegen -e 'rot = 0.05; zoom = 1.03' studio.html >/dev/null

# The scene as the page's address holds it: #scene= and its JSON.
link_of() {
  node -e 'const fs = require("fs"); const scene = JSON.parse(fs.readFileSync(process.argv[1], "utf8"));
           process.stdout.write(new URLSearchParams({ scene: JSON.stringify(scene) }).toString());' "$1"
}

readme=$(mktemp)
trap 'rm -f "$readme"' EXIT
cat > "$readme" <<'EOF'
# The gallery

Scenes of the studio page made from the suite's samples: the generators,
folds, blends, masks and a clip's motion. Each is a scene of the page
(`NAME.json`, the page's own file of it, which opens by a drop on any page
that `tablegen` or `tablepreview` writes), a link that opens it in the page,
its script (`NAME.sh`: the page's script of the scene, a line per program,
and the `tablepreview` line of its animation) and its animation
(`NAME.webp`, made by that script).

The links open `studio.html`, a page that `make-gallery.sh` writes here (it
is not kept in git: `docs/gallery/make-gallery.sh BUILD_FOLDER` writes it,
and the animations again). A scene that comes from a file asks for it, as
any page does: choose `footage.tab`, `disc.png` or `landscape.png` from
this folder where the page says so. Run beside these files, `sh NAME.sh`
makes the table the page shows, byte for byte, and its animation.
EOF

while IFS='|' read -r name title what; do
  case "$name" in '#'* | '') continue ;; esac
  if [ -f "$name.sh" ]; then
    work=$(mktemp -d)
    cp disc.png landscape.png footage.tab "$name.sh" "$work"
    (cd "$work" && sh "$name.sh" >/dev/null)
    animation=$(tail -n 1 "$name.sh")
    cp "$work/${animation##* }" "$name.webp"
    rm -rf "$work"
  fi
  {
    printf '\n## %s\n\n%s\n\n' "$title" "$what"
    printf '![%s](%s.webp)\n\n' "$title" "$name"
    printf '[Open %s in the page](studio.html#%s) · the scene: [%s.json](%s.json) · its script: [%s.sh](%s.sh)\n\n' \
      "$name" "$(link_of "$name.json")" "$name" "$name" "$name" "$name"
    if [ -f "$name.sh" ]; then
      printf '```sh\n'
      grep -v '^#' "$name.sh"
      printf '```\n'
    fi
  } >> "$readme"
done < scenes.txt
cp "$readme" README.md
echo "The gallery is made again in $here: open studio.html by the links of README.md"
