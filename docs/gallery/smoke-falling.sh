# Falling smoke: the page's script of the scene smoke-falling.json and the tablepreview line of its
# animation (sh smoke-falling.sh beside footage.tab, disc.png and landscape.png; make-gallery.sh).
smokegen smoke-479f4a0f.tab 100 70 &&
tablemath scale -1 smoke-479f4a0f.tab scale-69f9b4bd.tab &&
tablepreview -f32 -z1 -r25 scale-69f9b4bd.tab scale-69f9b4bd.webp
