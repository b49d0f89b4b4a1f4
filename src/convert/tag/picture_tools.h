#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexo {

// Picture work for the picture tags. Each gives true on success; a failure of
// the image library leaves no target file behind. A picture larger than 65,535
// pixels a side or 2^26 pixels in all, or smaller than a pixel, is not made.
// On failure `reason`, when given, says why in words for the user.
bool ScalePicture(const std::string& source, const std::string& target, int32_t percent, int32_t dpi_x, int32_t dpi_y,
                  std::string* reason = nullptr);
// -1 leaves a dimension to the aspect ratio; a side of 0 pixels, given or
// given by the ratio, is smaller than a pixel.
bool ResizePicture(const std::string& source, const std::string& target, int32_t width, int32_t height, int32_t dpi_x,
                   int32_t dpi_y, std::string* reason = nullptr);
// The folder and base name followed by "_small" and the extension.
void MakeSmallPictureName(const std::string& path, std::string& name);
// The pictures that a name or a wildcard pattern finds, thumbnails left out.
void ListPictures(const std::string& pattern, std::vector<std::string>& pictures);
// A thumbnail of at most size by size pixels beside each picture; `reason`,
// when given, says why the first thumbnail that failed was not made.
bool MakeThumbnails(const std::string& pattern, int32_t size, int32_t border, int32_t color,
                    std::string* reason = nullptr);

}  // namespace vexo
