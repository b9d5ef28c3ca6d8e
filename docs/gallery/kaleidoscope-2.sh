# A kaleidoscope of two: the page's script of the scene kaleidoscope-2.json and the tablepreview line of its
# animation (sh kaleidoscope-2.sh beside footage.tab, disc.png and landscape.png; make-gallery.sh).
hurricanegen -sy -c106:92 hurricane-7297e7dc.tab 100 70 &&
tablemath -o then-5ebb5505.tab then hurricane-7297e7dc.tab fold-x &&
tablepreview -f32 -z1 -r25 then-5ebb5505.tab then-5ebb5505.webp
