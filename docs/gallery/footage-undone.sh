# Footage undone: the page's script of the scene footage-undone.json and the tablepreview line of its
# animation (sh footage-undone.sh beside footage.tab, disc.png and landscape.png; make-gallery.sh).
tablemath invert footage.tab invert-199a18da.tab &&
tablepreview -f32 -z1 -r25 invert-199a18da.tab invert-199a18da.webp
