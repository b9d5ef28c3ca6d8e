# Flight in a mirror: the page's script of the scene space-mirror.json and the tablepreview line of its
# animation (sh space-mirror.sh beside footage.tab, disc.png and landscape.png; make-gallery.sh).
spacegen space-d379a3f6.tab 100 70 r &&
tablemath -o then-557ef7fd.tab then space-d379a3f6.tab fold-y &&
tablepreview -f32 -z1 -r25 then-557ef7fd.tab then-557ef7fd.webp
