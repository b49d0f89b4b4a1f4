/*
 * Makes resampled copies and thumbnails of pictures with Magick++ and finds the pictures that a
 * pattern names. The makers share one path: Guarded sets up the library and turns its exceptions
 * into false, WhyNotMade checks the resulting size before pixels are scaled, and Refuse records
 * why a copy was not made. MakeThumbnails gets its pictures from ListPictures and its targets from
 * MakeSmallPictureName, whose "_small" is also the mark by which ListPictures leaves thumbnails
 * out. Changing that suffix in one place means changing it in the other.
 */
#include "convert/tag/picture_tools.h"

#include <Magick++.h>
#include <fnmatch.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "foundation/string_ex.h"
#include "pdf/layout/picture_info.h"

namespace vexo {

namespace {

constexpr const char* kPictureExtensions[] = {".jpg", ".gif", ".tif", ".png", ".psd", ".pcx"};

// A picture is made at most this many pixels a side, as JPEG holds them, and
// this many pixels in all, so that a size from the markup cannot take the
// host's memory.
constexpr double kMostPixelsASide = 65535;
constexpr double kMostPixels = 67108864;  // 2^26

// Empty when a picture of that many pixels can be made, else why not.
std::string WhyNotMade(double width, double height) {
  // Written as a negation so that a NaN is refused as well.
  if (!(width >= 1 && height >= 1)) return "resampled, it would be smaller than a pixel";
  // Both limits are needed: 9000 by 8000 keeps to the side limit, but its 72,000,000 pixels are
  // too many. The product is formed in double and cannot wrap around.
  if (width <= kMostPixelsASide && height <= kMostPixelsASide && width * height <= kMostPixels) return {};
  return "resampled, it would be larger than 65,535 pixels a side or 67,108,864 pixels in all";
}

// Notes the first reason only.
bool Refuse(std::string* reason, std::string why) {
  if (reason != nullptr && reason->empty()) *reason = std::move(why);
  return false;
}

bool WritePicture(Magick::Image& image, const std::string& target, int32_t dpi_x, int32_t dpi_y) {
  image.resolutionUnits(Magick::PixelsPerInchResolution);
  // At least 1, because a negative value cast to size_t would become a huge density.
  image.density(Magick::Geometry(static_cast<size_t>(std::max(dpi_x, 1)), static_cast<size_t>(std::max(dpi_y, 1))));
  image.write(target);
  return true;
}

template <typename Work>
bool Guarded(const std::string& target, std::string* reason, Work work) {
  // Has to come before `work`, which creates the first Magick object.
  pdf::InitializePictureLibrary();
  try {
    return work();
  } catch (const std::exception&) {
    // A failed write may leave part of a file, which callers that test for the file's existence
    // would take for a finished picture. A refusal returned by `work` itself comes before the
    // write and needs no removal.
    std::remove(target.c_str());
    return Refuse(reason, "it is not a picture that can be read");
  }
}

bool IsPictureName(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return false;
  const std::string extension = name.substr(dot);
  for (const char* known : kPictureExtensions) {
    if (EqualsNoCase(extension, known)) return true;
  }
  return false;
}

}  // namespace

bool ScalePicture(const std::string& source, const std::string& target, int32_t percent, int32_t dpi_x, int32_t dpi_y,
                  std::string* reason) {
  // Gives the reason for a picture smaller than a pixel without opening the source, and keeps a
  // negative percentage from the casts to size_t below.
  if (percent < 1) return Refuse(reason, WhyNotMade(0, 0));
  return Guarded(target, reason, [&] {
    Magick::Image image(source);
    const double factor = percent / 100.0;
    const Magick::Geometry natural = image.size();
    // Works out the result's size in advance, so an oversized picture is never allocated. A 3 by 3
    // picture at 10 percent would round to 0 by 0 and is refused.
    if (std::string why = WhyNotMade(std::round(natural.width() * factor), std::round(natural.height() * factor));
        !why.empty()) {
      return Refuse(reason, std::move(why));
    }
    Magick::Geometry geometry(0, 0);
    geometry.percent(true);
    geometry.width(static_cast<size_t>(percent));
    geometry.height(static_cast<size_t>(percent));
    image.scale(geometry);
    return WritePicture(image, target, dpi_x, dpi_y);
  });
}

bool ResizePicture(const std::string& source, const std::string& target, int32_t width, int32_t height, int32_t dpi_x,
                   int32_t dpi_y, std::string* reason) {
  return Guarded(target, reason, [&] {
    Magick::Image image(source);
    const Magick::Geometry natural = image.size();
    // A side that the aspect ratio gives less than a pixel is not made up to one:
    // the picture would show in another shape than asked.
    size_t w = width >= 0 ? static_cast<size_t>(width) : 0;
    size_t h = height >= 0 ? static_cast<size_t>(height) : 0;
    if (width < 0 && height < 0) {
      w = natural.width();
      h = natural.height();
    } else if (width < 0) {
      w = natural.width() * h / std::max<size_t>(natural.height(), 1);
    } else if (height < 0) {
      // Integer division rounds down: a 400 by 300 picture asked for at width 200 gets height 150,
      // while one of 1000 by 1 at width 100 gets 0 and is refused below. The max keeps the divisor
      // from being 0.
      h = natural.height() * w / std::max<size_t>(natural.width(), 1);
    }
    if (std::string why = WhyNotMade(static_cast<double>(w), static_cast<double>(h)); !why.empty()) {
      return Refuse(reason, std::move(why));
    }
    Magick::Geometry geometry(w, h);
    // In Magick++ this means that the ratio is ignored. Without it the picture would be fitted
    // inside w by h, and a width and height given together would not both be met.
    geometry.aspect(true);
    image.scale(geometry);
    return WritePicture(image, target, dpi_x, dpi_y);
  });
}

void MakeSmallPictureName(const std::string& path, std::string& name) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "v1.2/a" becomes "v1.2/a_small", whereas
  // "v1.2/a.png" becomes "v1.2/a_small.png".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    name = path + "_small";
    return;
  }
  name = path.substr(0, dot) + "_small" + path.substr(dot);
}

void ListPictures(const std::string& pattern, std::vector<std::string>& pictures) {
  pictures.clear();
  const size_t slash = pattern.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
  const std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  std::error_code error;
  std::vector<std::string> names;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
    const std::string name = entry.path().filename().string();
    if (fnmatch(mask.c_str(), name.c_str(), 0) != 0) continue;
    CStringEx base{name.substr(0, name.find_last_of('.'))};
    base.MakeLower();
    // Keeps a second run from making thumbnails of thumbnails. The test is on the lowered name and
    // finds "_small" in the middle too, so "A_SMALL2.png" is left out.
    if (base.find("_small") != std::string::npos || !IsPictureName(name)) continue;
    names.push_back(name);
  }
  // Directory order is unspecified; sorting also settles which failure is the first one that
  // Refuse notes.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) pictures.push_back(folder + name);
}

bool MakeThumbnails(const std::string& pattern, int32_t size, int32_t border, int32_t color, std::string* reason) {
  std::vector<std::string> pictures;
  ListPictures(pattern, pictures);
  for (const std::string& picture : pictures) {
    std::string target;
    MakeSmallPictureName(picture, target);
    // The result is not used: one unreadable picture must not stop the others.
    Guarded(target, reason, [&] {
      Magick::Image image(picture);
      // Scaled to fit size by size, keeping its aspect ratio, and framed by the border.
      const Magick::Geometry natural = image.size();
      const double side = std::max(size, 1);
      // The smaller ratio decides, so both sides fit. For 800 by 600 and size 100 it is 0.125,
      // giving 100 by 75; a border of 2 adds 4 to each side, and 104 by 79 is checked.
      const double factor =
          std::min(side / std::max<size_t>(natural.width(), 1), side / std::max<size_t>(natural.height(), 1));
      const double frame = 2.0 * std::max(border, 0);
      if (std::string why =
              WhyNotMade(std::round(natural.width() * factor) + frame, std::round(natural.height() * factor) + frame);
          !why.empty()) {
        return Refuse(reason, std::move(why));
      }
      image.resolutionUnits(Magick::PixelsPerInchResolution);
      // Without aspect(true) the square is only a bound and the ratio is kept, unlike in
      // ResizePicture.
      image.scale(Magick::Geometry(static_cast<size_t>(std::max(size, 1)), static_cast<size_t>(std::max(size, 1))));
      image.density(Magick::Geometry(96, 96));
      if (border > 0) {
        // Red is in the lowest byte of `color`, so 0x0000FF is pure red.
        image.borderColor(
            Magick::ColorRGB((color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, ((color >> 16) & 0xFF) / 255.0));
        // Added after scaling, so the border keeps its width in pixels and lies outside the size
        // asked for.
        image.border(Magick::Geometry(static_cast<size_t>(border), static_cast<size_t>(border)));
      }
      image.write(target);
      return true;
    });
  }
  // Tells whether the pattern found a picture, not whether its thumbnail was made; `reason` tells
  // of a failure.
  return !pictures.empty();
}

}  // namespace vexo
