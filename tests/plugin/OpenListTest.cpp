// The plug-in's open list and the desktop entry offer only what opens: a photo written under every extension
// of the list decodes at its size, and the entry names exactly the list's types.
#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "kits/imageio/ImageDecoder.h"
#include "plugin/ImageMattingView.h"
#include "tests/support/RawPhoto.h"
#include "tests/support/TempFolder.h"

namespace {

std::set<std::string> lowerCaseExtensions() {
  std::set<std::string> types;
  for (std::string t : plugin::ImageMattingView::acceptedExtensions()) {
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    types.insert(t);
  }
  return types;
}

}  // namespace

TEST(OpenList, APhotoUnderEveryExtensionOfTheListOpens) {
  const std::string folder = testsupport::makeTempFolder("open-list-XXXXXX");
  cv::Mat photo(48, 64, CV_8UC3, cv::Scalar(40, 120, 200)), scene;
  photo.convertTo(scene, CV_32FC3, 1.0 / 255.0);  // OpenEXR holds floating-point scene values
  const cv::Mat ink(48, 64, CV_8UC1, cv::Scalar(255));  // portable bit and grey maps take one channel
  const std::vector<uint8_t> rawPhoto = [] {  // camera raw files: a DNG, which raw decoders tell by content
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 64 * 48; ++i) rgb.insert(rgb.end(), {200, 120, 40});
    return testsupport::minimalDng(rgb, 64, 48, 1);
  }();
  for (const std::string& type : lowerCaseExtensions()) {
    SCOPED_TRACE(type);
    const std::string path = folder + "/photo." + type;
    bool written = false;
    if (type == "raw" || type == "arw") {
      written = g_file_set_contents(path.c_str(), reinterpret_cast<const char*>(rawPhoto.data()),
                                    gssize(rawPhoto.size()), nullptr);
    } else {
      try {
        written = cv::imwrite(path, type == "exr" ? scene : type == "pbm" || type == "pgm" ? ink : photo);
      } catch (const cv::Exception&) {
      }
    }
    ASSERT_TRUE(written) << "no photo of this type can be made here: it has no place in the list";
    EXPECT_TRUE(plugin::ImageMattingView::isAcceptedImagePath(path));
    imageio::Bitmap bitmap;
    std::string error;
    ASSERT_TRUE(imageio::decodeFile(path, bitmap, imageio::AlphaMode::Straight, &error)) << error;
    EXPECT_EQ(bitmap.width, 64);
    EXPECT_EQ(bitmap.height, 48);
  }
  testsupport::removeTree(folder);
}

TEST(OpenList, TheDesktopEntryOffersExactlyTheListsTypes) {
  GKeyFile* entry = g_key_file_new();
  ASSERT_TRUE(g_key_file_load_from_file(entry, QUELLANE_DESKTOP_ENTRY, G_KEY_FILE_NONE, nullptr));
  gsize n = 0;
  gchar** mimes = g_key_file_get_string_list(entry, "Desktop Entry", "MimeType", &n, nullptr);
  ASSERT_NE(mimes, nullptr);
  const std::set<std::string> offered(mimes, mimes + n);
  g_strfreev(mimes);
  g_key_file_free(entry);

  std::set<std::string> opened;
  for (const std::string& type : lowerCaseExtensions()) {
    gchar* content = g_content_type_guess(("photo." + type).c_str(), nullptr, 0, nullptr);
    gchar* mime = g_content_type_get_mime_type(content);
    ASSERT_NE(mime, nullptr) << type;
    EXPECT_TRUE(offered.count(mime)) << "." << type << " opens but the entry does not offer " << mime;
    opened.insert(mime);
    g_free(mime);
    g_free(content);
  }
  // An older name of a type (image/x-panasonic-raw for image/x-panasonic-rw) is offered for older databases.
  for (const std::string& mime : offered) {
    const bool opens = std::any_of(opened.begin(), opened.end(), [&](const std::string& o) {
      return g_content_type_equals(mime.c_str(), o.c_str());
    });
    EXPECT_TRUE(opens) << mime << " is offered but refused";
  }
}
