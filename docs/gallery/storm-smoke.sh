# Storm and smoke: the page's script of the scene storm-smoke.json and the tablepreview line of its
# animation (sh storm-smoke.sh beside footage.tab, disc.png and landscape.png; make-gallery.sh).
hurricanegen -sy -c106:92 hurricane-7297e7dc.tab 100 70 &&
smokegen smoke-479f4a0f.tab 100 70 &&
tablemath blend 50 hurricane-7297e7dc.tab smoke-479f4a0f.tab blend-7bb2850d.tab &&
tablepreview -f32 -z1 -r25 blend-7bb2850d.tab blend-7bb2850d.webp
