#pragma once
// The general pasteboard (the stand-in for NSPasteboard): the desktop's clipboard, for pictures.

#include "kits/imageio/ImageDecoder.h"

namespace appkit {

class Pasteboard {
 public:
  static Pasteboard& general();

  // Empties the clipboard as far as this program is concerned (what it offered is withdrawn).
  void clearContents();
  // Offers the picture as an image (straight or premultiplied, as the bitmap says). False for an empty
  // picture or without a display. Main thread.
  bool writeImage(const imageio::Bitmap& image);
  // The image on the clipboard, straight alpha; false when it holds none (or there is no display). Main
  // thread; waits for the owner of the clipboard to answer.
  bool readImage(imageio::Bitmap& out);
  bool hasImage();

 private:
  Pasteboard() = default;
};

}  // namespace appkit
