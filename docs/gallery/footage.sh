# Footage in a kaleidoscope: the page's script of the scene footage.json and the tablepreview line of its
# animation (sh footage.sh beside footage.tab, disc.png and landscape.png; make-gallery.sh).
tablemath -o then-b650e7bd.tab then footage.tab fold-x &&
tablepreview -f32 -z1 -r25 then-b650e7bd.tab then-b650e7bd.webp
