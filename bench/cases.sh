#!/usr/bin/env bash
# Writes the benchmark cases into a folder: for each case an answer file
# <case>.ans and the input files it names, relative to that folder.
#   quenlot_large: 9999 elements, 20 scatterers of 6 lines, 16 feeds, 2 cycles
#                  (the three counts can be given, for the scaling cases)
#   pelvaro_249:   249 elements over three element position files
#   sundrel_501:   a helix of 501 points over a ground plane with a cup
#   brenvik_cup:   crossed dipoles over the shaped ground plane with a cup
# Usage: bench/cases.sh <folder> [elements [scatterers [feeds]] of quenlot_large]
set -euo pipefail
dir="$1"
elements="${2:-9999}"
scatterers="${3:-20}"
feeds="${4:-16}"
mkdir -p "$dir"
cd "$dir"

# Element position file: a square grid, every element tilted and turned a little.
# positions <file> <count> <unit> <first column>
positions() {
  awk -v n="$2" -v unit="$3" -v first="$4" 'BEGIN {
    print "Benchmark array on a 100-element-wide grid"
    print "element number, x, y, z, theta, phi, psi"
    print "++++"
    print unit
    for (i = 1; i <= n; i++) {
      c = (i - 1) % 100; r = int((i - 1) / 100)
      printf "%d %.3f %.3f 0.0 %.1f %.1f %.1f\n", i, (first + c) * 0.5, r * 0.5,
             (i % 7) * 2.5, (i % 12) * 30.0, (i % 5) * 15.0
    }
  }' > "$1"
}

# quenlot_large
positions quenlot_large.isp "$elements" m 0
awk -v n="$elements" 'BEGIN {
  print "Benchmark excitation: amplitude taper and phase steps"
  print "++++"
  for (i = 1; i <= n; i++) printf "%d %.2f %.1f\n", i, -(i % 10) * 0.5, (i % 36) * 10.0
}' > quenlot_large.exi
awk -v s="$scatterers" 'BEGIN {
  for (j = 1; j <= s; j++) {
    print 6
    printf "wire%02d  piecewise_straight_wire\n", j
    print "("
    print "  coor_sys         : ref(element),"
    printf "  nodes            : sequence(struct(x: %.3f m, y: 0.0 m, z: 0.0 m), struct(x: %.3f m, y: 0.0 m, z: 0.1 m)),\n", j * 0.01, j * 0.01
    print ")"
    print ""
  }
}' > quenlot_large.tor.in
{
  echo quenlot_large.tor
  echo quenlot_large.isp
  echo "$elements"
  echo array
  echo "$scatterers"
  for j in $(seq 1 "$scatterers"); do printf 'wire%02d\n' "$j"; done
  echo quenlot_large.tor.in
  for cycle in 1 2; do
    echo "$feeds"
    echo quenlot_large.exi
    # Feed g in the middle of wire g (of the first scatterers), as tmomview checks.
    for g in $(seq 1 "$feeds"); do
      echo "$(awk -v g="$g" -v s="$scatterers" 'BEGIN { printf "%.3f", ((g - 1) % s + 1) * 0.01 }') 0.0 0.05"
      echo "-$((g % 4)).0 $((g * 22)).5"
    done
    echo "vg_cycle$cycle"
    echo "quenlot_large_$cycle.s16p"
  done
  echo 0
} > quenlot_large.ans

# pelvaro_249: 83 elements in each of three files, in mm, cm and m.
positions pelvaro_a.isp 83 mm 0
positions pelvaro_b.isp 83 cm 0
positions pelvaro_c.isp 83 m 0
cat > pelvaro_249.ans <<ANS
pelvaro_249.msh
pelvaro_a.isp
83
400.0 400.0
400.0
1
pelvaro_b.isp
83
40.0 30.0
40.0
1
pelvaro_c.isp
83
0.4 0.4
0.4
0
ANS

# sundrel_501: 40.8 turns of 12 points with 4 initial points and a taper: 501 points.
cat > sundrel_501.ans <<ANS
3
sundrel_501.tor
sundrel_501.msh
42
0.8
6
40.8 12
10
1 4
12.5 1
60 1.5
150 150
150
yes
70 25
cs_helix
ground
feed
helix
ANS

# brenvik_cup: the crossed dipoles with cup of the examples.
cat > brenvik_cup.ans <<ANS
3
brenvik_cup.tor
1
brenvik_cup.msh
95
0.5
50
20 45
2
2
300 300
300
yes
150 40
dipole_cs
ground_plane
dipole_x
dipole_y
ANS
