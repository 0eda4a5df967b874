#!/usr/bin/env bash
# Draws the application icon (the artwork of talvo.svg and of the window icon: a rounded amber square
# with a dark T, on a 48-unit grid) as a SIZE x SIZE PNG. usage: draw-icon.sh SIZE OUT.png
set -euo pipefail
size=${1:?usage: draw-icon.sh SIZE OUT.png}
out=${2:?usage: draw-icon.sh SIZE OUT.png}
# ImageMagick proper: /usr/local/bin/convert may be a stand-in.
convert=/usr/bin/convert
at() { awk -v u="$1" -v s="$size" 'BEGIN { printf "%.3f", u * s / 48 }'; }
"$convert" -size "${size}x${size}" xc:none \
  -fill '#F4B942' -draw "roundrectangle $(at 3),$(at 3) $(at 44.99),$(at 44.99) $(at 9),$(at 9)" \
  -fill '#123A5E' -draw "rectangle $(at 12),$(at 14) $(at 36.99),$(at 19.99)" \
  -draw "rectangle $(at 21),$(at 14) $(at 27.99),$(at 36.99)" \
  -define png:color-type=6 "PNG32:$out"
