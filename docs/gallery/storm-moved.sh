# The storm moved: the page's script of the scene storm-moved.json and the tablepreview line of its
# animation (sh storm-moved.sh beside footage.tab, disc.png and landscape.png; make-gallery.sh).
hurricanegen -sy -c106:92 hurricane-7297e7dc.tab 100 70 &&
tablemath mirror x hurricane-7297e7dc.tab mirror-9fb11950.tab &&
tablemath shift 100 40 mirror-9fb11950.tab shift-140c0231.tab &&
tablepreview -f32 -z1 -r25 shift-140c0231.tab shift-140c0231.webp
