# Smoke over the land: the page's script of the scene smoke-over-land.json and the tablepreview line of its
# animation (sh smoke-over-land.sh beside footage.tab, disc.png and landscape.png; make-gallery.sh).
smokegen smoke-479f4a0f.tab 100 70 &&
spacegen space-704740d6.tab 100 70 &&
tablemath -s 7 mask landscape.png smoke-479f4a0f.tab space-704740d6.tab mask-a8089811.tab &&
tablepreview -f32 -z1 -r25 mask-a8089811.tab mask-a8089811.webp
