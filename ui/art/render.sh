#!/usr/bin/env bash
# Renders the page's images and the window icon from the SVG masters in this folder.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert. The outputs are committed; the page
# build does not run this.
set -euo pipefail
art="$(cd "$(dirname "$0")" && pwd)"
ui="$(dirname "$art")"
root="$(dirname "$ui")"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

png() { # svg width height out
  rsvg-convert --format png --width "$2" --height "$3" --output "$4" "$1"
}

# Strips ancillary chunks (dates, text) so that renders are reproducible byte for byte.
clean=(-define png:exclude-chunks=date,time,tEXt,zTXt,iTXt -strip)

# Logo mark, 900 x 735 RGBA, interlaced.
png "$art/logo-mark.svg" 900 735 "$tmp/mark.png"
convert "$tmp/mark.png" "${clean[@]}" -interlace PNG PNG32:"$ui/public/rovendal-logo-mark-full-color.png"

# Wordmark, 693 x 177 RGBA.
png "$art/wordmark.svg" 693 177 "$tmp/wordmark.png"
convert "$tmp/wordmark.png" "${clean[@]}" PNG32:"$ui/public/standard.png"

# Icon files: eight 32-bit bitmaps and one 256-pixel PNG. Each size is rendered from the vector
# master on a square canvas, so small sizes stay sharp.
icon() { # svg out
  local files=()
  for size in 16 24 32 48 64 72 96 128 256; do
    rsvg-convert --format png --width "$size" --height "$size" --keep-aspect-ratio \
      --output "$tmp/raw-$size.png" "$1"
    convert "$tmp/raw-$size.png" -background none -gravity center -extent "${size}x${size}" \
      "${clean[@]}" PNG32:"$tmp/icon-$size.png"
    files+=("$tmp/icon-$size.png")
  done
  convert "${files[@]}" "$2"
}

icon "$art/logo-mark.svg" "$ui/public/rovendal-logo-mark-full-color.ico"

# Window and tray icon: the white mark on the brand-coloured square.
mkdir -p "$root/icons"
png "$art/icon-square.svg" 256 256 "$tmp/square.png"
convert "$tmp/square.png" "${clean[@]}" PNG32:"$root/icons/icon-256.png"
icon "$art/icon-square.svg" "$root/icons/icon.ico"

echo "rendered: public/rovendal-logo-mark-full-color.png, .ico, public/standard.png, icons/icon.ico, icons/icon-256.png"
