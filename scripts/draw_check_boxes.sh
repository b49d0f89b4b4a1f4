#!/bin/sh
# Draws the two check-box pictures that the markup's "<checkbox" tag places in
# PDF output: a 16 x 16 pixel box at 96 dpi, ticked or empty. They are
# installed beside the program, as chkboxYes.jpg and chkboxNo.jpg.
set -e
out="$(cd "$(dirname "$0")/.." && pwd)/src/convert/tag/pictures"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat > "$work/draw.cc" <<'CODE'
#include <Magick++.h>
#include <string>

static void Box(const std::string& path, bool ticked) {
  Magick::Image image(Magick::Geometry(16, 16), Magick::Color("white"));
  image.strokeColor(Magick::Color("black"));
  image.fillColor(Magick::Color("white"));
  image.strokeWidth(1);
  image.draw(Magick::DrawableRectangle(1, 1, 14, 14));
  if (ticked) {
    image.strokeWidth(2);
    image.draw(Magick::DrawableLine(4, 8, 7, 11));
    image.draw(Magick::DrawableLine(7, 11, 12, 4));
  }
  image.resolutionUnits(Magick::PixelsPerInchResolution);
  image.density(Magick::Geometry(96, 96));
  image.quality(95);
  image.magick("JPEG");
  image.write(path);
}

int main(int, char** argv) {
  Magick::InitializeMagick(*argv);
  const std::string folder = argv[1];
  Box(folder + "/chkboxYes.jpg", true);
  Box(folder + "/chkboxNo.jpg", false);
  return 0;
}
CODE
# shellcheck disable=SC2046
c++ -std=c++20 -o "$work/draw" "$work/draw.cc" $(pkg-config --cflags --libs GraphicsMagick++)
"$work/draw" "$out"
echo "drew $out/chkboxYes.jpg and $out/chkboxNo.jpg"
