# gnuplot -c bench/roads-scaling.gp <data> <svg> <machine>: draws bench/scale's
# figures against n: roads' time as a multiple of the floor's, and the time
# it takes beyond the floor's per road.
data = ARG1
set terminal svg size 760,480 dynamic font "sans,12" background "white"
set output ARG2
# The title's second line is left empty for the machine, in a smaller font.
set title "roads against the floor (bench/scale)\n "
set label 1 ARG3 at screen 0.5, screen 0.925 center font "sans,10" noenhanced
set logscale x
set xrange [7000:5700000]
set format x "%.0s%c"
set xlabel "towns n = roads m"
set ylabel "time / floor's time (median)"
set y2label "ns per road beyond the floor (median)"
set yrange [0:*]
set y2range [0:*]
set ytics nomirror
set y2tics
set grid xtics ytics
set key below horizontal maxcols 2
# The data holds two blocks: index 0 the connected networks, index 1 the random ones.
plot data index 0 using 2:7 with linespoints lw 2 pt 7 lc rgb "#1f77b4" title "connected: time / floor's", \
     data index 1 using 2:7 with linespoints lw 2 pt 5 lc rgb "#d62728" title "random: time / floor's", \
     data index 0 using 2:8 axes x1y2 with linespoints lw 1 dt 2 pt 6 lc rgb "#1f77b4" title "connected: ns per road beyond the floor", \
     data index 1 using 2:8 axes x1y2 with linespoints lw 1 dt 2 pt 4 lc rgb "#d62728" title "random: ns per road beyond the floor"
