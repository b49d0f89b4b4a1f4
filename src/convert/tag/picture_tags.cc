// Pictures and symbol pictures.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/tag/picture_tools.h"
#include "convert/tag/tag_convert_worker.h"

namespace vexo {

namespace {

constexpr int32_t kDefaultDpi = 96;
constexpr int32_t kTwipsPerInch = 1440;

// What the output tells of a copy made by resampling names the picture that
// the markup gave, once.
void NamePictureAsGiven(std::vector<std::string>& told, size_t from, const std::string& copy,
                        const std::string& given) {
  // The space at the end makes the whole file name match, not just the start of a longer one. The
  // text has to agree with the wording of the output's messages.
  const std::string made = "the picture " + copy + " ";
  std::vector<std::string> added(told.begin() + static_cast<std::ptrdiff_t>(from), told.end());
  // The new messages are taken out before they go back one by one, so that AddMessageOnce compares
  // them, renamed, with the earlier ones. Two copies of one picture would otherwise be reported
  // under two temporary names.
  told.resize(from);
  for (std::string& message : added) {
    if (message.rfind(made, 0) == 0) message = "the picture " + given + " " + message.substr(made.size());
    AddMessageOnce(told, std::move(message));
  }
}

}  // namespace

bool CTagConvertWorker::OnPicture(const CTagAttributes& tag, const CTagRecord& record) {
  if (!Output()) return true;
  return record.kind == 33 ? InsertSymbol(tag) : InsertPicture(tag);
}

bool CTagConvertWorker::InsertSymbol(const CTagAttributes& tag) {
  // The key is the four characters after the first one of the tag's text. The entry found under it
  // is a file name, joined to the application directory without adding a separator.
  const std::string key(tag.text().substr(1, 4));
  std::string value;
  ReadAppIniString(value, "SYMBOLS", key, "ic32.ini");
  if (value.empty()) return false;
  std::string folder;
  GetApplicationDirectory(folder);
  std::string temporary;
  if (!MakeTempPictureName(folder + value, temporary, ".png")) return false;
  if (!ScalePicture(folder + value, temporary, 100, kDefaultDpi, kDefaultDpi)) return false;
  // Recorded only once the copy has been made; InsertImage gets 0 as its last argument, so the
  // file is not marked there for deletion.
  temporary_files_.push_back(temporary);
  if (FileExists(temporary)) output()->InsertImage(temporary, -1.0f, -1.0f, 100, 0);
  return true;
}

std::string CTagConvertWorker::FindPicture(const std::string& name) {
  std::string path = ResolveFileName(name, false);
  if (path.empty() && !name.empty()) AddMessageOnce(messages, "the picture " + name + " is left out: no such file");
  return path;
}

bool CTagConvertWorker::InsertPicture(const CTagAttributes& tag) {
  const std::string name = DecodeValueEntities(tag.Whole("name="));
  if (name.empty()) return false;
  const std::string path = FindPicture(name);
  if (path.empty()) return false;
  const bool shrink = tag.Part("shrink=") == "True";
  int32_t width = Length(tag, "width=", -1);
  int32_t height = Length(tag, "height=", -1);
  const int32_t dpi = tag.Has("dpi=") ? ParseInteger(tag.Part("dpi=")) : kDefaultDpi;
  int32_t zoom = -1;
  if (tag.Has("zoom=")) {
    // A zoom takes precedence over a width and height in the same tag.
    zoom = ParseInteger(tag.Part("zoom="));
    width = -1;
    height = -1;
  }
  const bool thumbnail = tag.HasWord("thumbnail");
  std::string picture = path;
  bool made_here = false;
  std::string temporary;
  std::string reason;  // why a resampled copy was not made
  if ((shrink || thumbnail) && MakeTempPictureName(path, temporary, ".png")) {
    if (!thumbnail) {
      bool ok = false;
      if (zoom == -1) {
        // Twips to pixels at the wanted resolution, rounded down: 566 twips at 96 dpi are 566 * 96
        // / 1440 = 37. A negative length stays -1, which leaves that side to the aspect ratio.
        const auto pixels = [dpi](int32_t twips) {
          if (twips < 0) return -1;
          // Beyond the range of int32_t the picture is too large to be made anyway.
          const int64_t wanted = static_cast<int64_t>(twips) * dpi / kTwipsPerInch;
          return static_cast<int32_t>(std::clamp<int64_t>(wanted, -1, INT32_MAX));
        };
        ok = ResizePicture(path, temporary, pixels(width), pixels(height), dpi, dpi, &reason);
      } else {
        ok = ScalePicture(path, temporary, zoom, kDefaultDpi, kDefaultDpi, &reason);
      }
      // Taken over even when the copy failed, so that the original does not appear at full size in
      // its place; the FileExists test below then reports `reason`.
      picture = temporary;
      made_here = ok;
    } else {
      // For a thumbnail the zoom is no percentage but the side, in pixels, of the square it must
      // fit.
      if (zoom == -1) return false;
      // True means only that a picture was found. A thumbnail that could not be made shows up at
      // the FileExists test.
      if (!MakeThumbnails(path, zoom, 0, 0, &reason)) return false;
      MakeSmallPictureName(path, picture);
    }
    // The copy already has its final size and must not be scaled a second time.
    zoom = 100;
  }
  if (!FileExists(picture)) {
    if (!reason.empty()) AddMessageOnce(messages, "the picture " + path + " is left out: " + reason);
    return true;
  }
  // Only a picture that this handler made may be deleted after use.
  std::vector<std::string>& told = output()->messages;
  const size_t before = told.size();
  output()->InsertImage(picture, static_cast<float>(width), static_cast<float>(height), zoom,
                        (shrink && made_here) ? 1 : 0);
  if (picture != path) NamePictureAsGiven(told, before, picture, path);
  return true;
}

}  // namespace vexo
