/*
 * Decodes a picture held in memory with Magick++ and hands out its properties and RGB pixels. The
 * constructor does the decoding and turns a failed read into text, so callers test the object
 * instead of catching exceptions. GetRgbSamples works on the same held image and can replace that
 * text with its own.
 */
#include "pdf/layout/picture_info.h"

#include <Magick++.h>

#include <mutex>

#include "pdf/layout/image_record.h"

namespace vexo::pdf {
void InitializePictureLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

CPdfPictureInfo::CPdfPictureInfo(const std::string& bytes, const std::string& path) : path_(path) {
  InitializePictureLibrary();
  try {
    auto image = std::make_unique<Magick::Image>();
    image->read(Magick::Blob(bytes.data(), bytes.size()));
    if (image->columns() == 0 || image->rows() == 0) {
      error_ = path + ": no picture";
      return;
    }
    // Only a fully read picture gets here; even a warning skips this step and leaves image_ null.
    image_ = std::move(image);
  } catch (const Magick::Warning& warning) {
    error_ = warning.what();
  } catch (const Magick::Exception& exception) {
    error_ = exception.what();
  } catch (...) {
    error_ = path + ": unreadable";
  }
}

CPdfPictureInfo::~CPdfPictureInfo() = default;

unsigned CPdfPictureInfo::GetWidth() const { return image_ ? image_->baseColumns() : 0; }
unsigned CPdfPictureInfo::GetHeight() const { return image_ ? image_->baseRows() : 0; }
double CPdfPictureInfo::GetXResolution() const { return image_ ? image_->xResolution() : 0; }
double CPdfPictureInfo::GetYResolution() const { return image_ ? image_->yResolution() : 0; }
unsigned CPdfPictureInfo::GetDepth() const { return image_ ? image_->depth() : 0; }
int CPdfPictureInfo::GetColorSpace() const { return image_ ? static_cast<int>(image_->colorSpace()) : 0; }

bool CPdfPictureInfo::GetRgbSamples(std::string& out) {
  if (!image_) return false;
  try {
    // Widening the first factor keeps the product from wrapping at 32 bits: 10000 by 10000 pixels
    // give 300000000 bytes, above the limit of 268435456.
    const uint64_t bytes = uint64_t{GetWidth()} * GetHeight() * 3;
    if (bytes > kMostSampleBytes) {
      error_ = path_ + ": the picture is too large";
      return false;
    }
    // This converts the held image itself, so GetColorSpace reports the new space afterwards.
    image_->colorSpace(Magick::RGBColorspace);
    out.assign(static_cast<size_t>(bytes), '\0');
    image_->write(0, 0, GetWidth(), GetHeight(), "RGB", Magick::CharPixel, out.data());
    return true;
  } catch (const Magick::Exception& exception) {
    error_ = exception.what();
    return false;
  }
}

}  // namespace vexo::pdf
