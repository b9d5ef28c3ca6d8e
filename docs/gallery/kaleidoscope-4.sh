# A kaleidoscope of four: the page's script of the scene kaleidoscope-4.json and the tablepreview line of its
# animation (sh kaleidoscope-4.sh beside footage.tab, disc.png and landscape.png; make-gallery.sh).
hurricanegen -sy -c106:92 hurricane-7297e7dc.tab 100 70 &&
tablemath -o then-8c0fa28d.tab then hurricane-7297e7dc.tab fold-xy &&
tablepreview -f32 -z1 -r25 then-8c0fa28d.tab then-8c0fa28d.webp
