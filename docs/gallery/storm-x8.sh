# The storm, eight frames at a time: the page's script of the scene storm-x8.json and the tablepreview line of its
# animation (sh storm-x8.sh beside footage.tab, disc.png and landscape.png; make-gallery.sh).
hurricanegen -sy -c106:92 hurricane-7297e7dc.tab 100 70 &&
tablemath repeat 8 hurricane-7297e7dc.tab repeat-dee4964d.tab &&
tablepreview -f32 -z1 -r25 repeat-dee4964d.tab repeat-dee4964d.webp
