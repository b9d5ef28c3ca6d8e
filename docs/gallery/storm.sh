# The storm: the page's script of the scene storm.json and the tablepreview line of its
# animation (sh storm.sh beside footage.tab, disc.png and landscape.png; make-gallery.sh).
hurricanegen -sy -c106:92 hurricane-7297e7dc.tab 100 70 &&
tablepreview -f32 -z1 -r25 hurricane-7297e7dc.tab hurricane-7297e7dc.webp
