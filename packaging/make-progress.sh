#!/usr/bin/env bash
# Renders the progress animation (an animated GIF, which the toolkit plays under the name
# progress.avi) from the frame template: rsvg-convert draws each frame, GraphicsMagick joins them.
#   make-progress.sh TEMPLATE OUTPUT
set -euo pipefail
template="$1"
output="$2"
frames=16
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for ((i = 0; i < frames; i++)); do
  # The slip flies along an arch from the books (x 62) to the file (x 210) and turns once.
  read -r x y angle < <(awk -v i="$i" -v n="$frames" 'BEGIN {
    t = i / (n - 1); pi = atan2(0, -1)
    printf "%.2f %.2f %.1f\n", 62 + 148 * t, 34 - 22 * sin(pi * t), 360 * t }')
  # The file's lines grow as the slips arrive.
  fill=""
  lines=$((i * 4 / frames))
  for ((l = 0; l < lines; l++)); do
    fill+="<rect x=\"6\" y=\"$((29 + l * 4))\" width=\"$((28 - l * 5))\" height=\"2\"/>"
  done
  sed -e "s|@SLIP@|translate($x $y) rotate($angle)|" -e "s|@FILL@|$fill|" "$template" > "$work/frame.svg"
  rsvg-convert "$work/frame.svg" -o "$(printf '%s/frame%02d.png' "$work" "$i")"
done
# 16 frames of 60 ms, looping for ever; one palette for all frames.
gm convert -delay 6 -loop 0 "$work"/frame*.png "gif:$output"
