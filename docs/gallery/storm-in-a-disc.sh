# A storm in a disc: the page's script of the scene storm-in-a-disc.json and the tablepreview line of its
# animation (sh storm-in-a-disc.sh beside footage.tab, disc.png and landscape.png; make-gallery.sh).
hurricanegen -sy -c106:92 hurricane-7297e7dc.tab 100 70 &&
tablemath mask disc.png hurricane-7297e7dc.tab identity mask-571140c5.tab &&
tablepreview -f32 -z1 -r25 mask-571140c5.tab mask-571140c5.webp
