# A whirl into a tunnel: the page's script of the scene whirl-tunnel.json and the tablepreview line of its
# animation (sh whirl-tunnel.sh beside footage.tab, disc.png and landscape.png; make-gallery.sh).
tablegen -e "$(printf '# Whirl: a counterclockwise turn that is fast at the center and slows with\n# the distance, with a slight zoom that pulls the picture outward.\nspeed = 0.25              # radians per frame at the center\nrot = speed * exp(-rad / 50)\nzoom = 1.005\n')" -w wrap -r nearest -s 1 effect-73f4832d.tab &&
tablegen -e "$(printf '# Tunnel: flying into a tube. The picture streams outward, fastest near the\n# center, and turns slowly as it goes.\nzoom = 1 + 6 / (rad + 12)\nrot = 0.015\n')" -w wrap -r nearest -s 1 effect-af774ef8.tab &&
tablemath blend 50 effect-73f4832d.tab effect-af774ef8.tab blend-81847715.tab &&
tablepreview -f32 -z1 -r25 blend-81847715.tab blend-81847715.webp
