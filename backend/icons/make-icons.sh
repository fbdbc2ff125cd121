#!/usr/bin/env bash
# Renders the package icons from icon.svg (needs rsvg-convert, ImageMagick and png2icns). The 32x32 image is
# the window and tray icon: drawn edge to edge so every pixel is opaque, and also kept as raw RGBA for the build.
set -euo pipefail
cd "$(dirname "$0")"
square=$(mktemp --suffix=.svg)
trap 'rm -f "$square"' EXIT
sed 's|<rect x="8" y="8" width="240" height="240" rx="56"|<rect x="0" y="0" width="256" height="256" rx="0"|' icon.svg >"$square"
rsvg-convert -w 32 -h 32 "$square" -o 32x32.png
rsvg-convert -w 128 -h 128 icon.svg -o 128x128.png
rsvg-convert -w 256 -h 256 icon.svg -o 128x128@2x.png
convert 32x32.png 128x128.png 128x128@2x.png icon.ico
png2icns icon.icns 32x32.png 128x128.png 128x128@2x.png >/dev/null
convert 32x32.png -alpha on rgba:32x32.rgba
