#pragma once

#include <memory>
#include <string>

namespace Magick {
class Image;
}

namespace vexo::pdf {

// Starts GraphicsMagick once per process; every user of it calls this first.
void InitializePictureLibrary();

// Properties and pixels of a picture read through GraphicsMagick. Each
// getter gives 0 when no picture is held.
class CPdfPictureInfo {
 public:
  // Reads the picture from its bytes; `path` names it in messages.
  CPdfPictureInfo(const std::string& bytes, const std::string& path);
  ~CPdfPictureInfo();
  CPdfPictureInfo(const CPdfPictureInfo&) = delete;
  CPdfPictureInfo& operator=(const CPdfPictureInfo&) = delete;

  [[nodiscard]] bool IsValid() const { return image_ != nullptr; }
  [[nodiscard]] const std::string& GetError() const { return error_; }
  [[nodiscard]] unsigned GetWidth() const;
  [[nodiscard]] unsigned GetHeight() const;
  [[nodiscard]] double GetXResolution() const;
  [[nodiscard]] double GetYResolution() const;
  [[nodiscard]] unsigned GetDepth() const;
  [[nodiscard]] int GetColorSpace() const;
  // The pixels as 8-bit RGB rows, alpha dropped; false on failure.
  bool GetRgbSamples(std::string& out);

 private:
  std::string path_;
  std::unique_ptr<Magick::Image> image_;
  std::string error_;
};

}  // namespace vexo::pdf
