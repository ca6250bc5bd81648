#pragma once
// Finds font files through fontconfig, taking the font names the program was written with (Mac names such as
// "Arial", "Helvetica", "Marker Felt") to installed fonts.

#include <string>

namespace imageio {

struct FontFile {
  std::string path;
  int faceIndex = 0;  // the face inside a collection file
};

// The file for a font name. A name that is a path to a font file is that file. A family fontconfig knows
// (installed, or an alias such as Arial -> Liberation Sans) is its regular face; an unknown family falls back
// to "Arial", and when even that finds nothing, to the system's default sans-serif font. False only when no
// font can be found at all.
bool resolveFont(const std::string& name, FontFile& out);

enum class FontSlant { Roman, Italic, Oblique };

// The file of one face of a family as fontconfig matches it (the nearest installed face; an unknown family
// gets fontconfig's substitute). weight is on the OpenType scale: 400 regular, 700 bold. False when the match
// has no file.
bool resolveFontFace(const std::string& family, int weight, FontSlant slant, FontFile& out);

// The font for text whose font the user did not choose (it stands in for the Mac's Arial Unicode): the system's
// default sans-serif face, which covers the most scripts. Empty when no font is installed.
std::string defaultFontPath();

}  // namespace imageio
