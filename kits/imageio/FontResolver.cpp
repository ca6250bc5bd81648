#include "kits/imageio/FontResolver.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <sys/stat.h>

namespace imageio {
namespace {

// A family that no system has: what fontconfig answers for it is its last resort, which is how an unknown
// name is told from a known one.
constexpr const char* kAbsentFamily = "Quellane Absent Font Family";

std::string folded(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c != ' ' && c != '-') out.push_back(char(std::tolower(static_cast<unsigned char>(c))));
  }
  return out;
}

bool isGenericFamily(const std::string& name) {
  const std::string f = folded(name);
  return f == "sansserif" || f == "sans" || f == "serif" || f == "monospace" || f == "mono" || f == "system";
}

struct Match {
  FontFile file;
  std::string family;
};

// Fontconfig builds its configuration lazily on first use, which is not safe to race from several threads
// (text may be rasterised on a loader thread while the main thread does the same); one lock covers every call.
std::mutex& fontconfigLock() {
  static std::mutex lock;
  return lock;
}

bool matchFamily(const std::string& family, Match& out, int weight = FC_WEIGHT_REGULAR, int slant = FC_SLANT_ROMAN) {
  std::lock_guard<std::mutex> hold(fontconfigLock());
  if (!FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_SLANT, slant);
  FcPatternAddInteger(pattern, FC_WEIGHT, weight);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* font = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (font == nullptr) return false;
  FcChar8* file = nullptr;
  FcChar8* name = nullptr;
  int index = 0;
  bool ok = FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch && file != nullptr;
  if (ok) {
    out.file.path = reinterpret_cast<const char*>(file);
    out.file.faceIndex = FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
    out.family = FcPatternGetString(font, FC_FAMILY, 0, &name) == FcResultMatch && name != nullptr
                     ? reinterpret_cast<const char*>(name)
                     : "";
  }
  FcPatternDestroy(font);
  return ok;
}

// The family's font when fontconfig knows the family (installed or aliased), not just its last resort.
bool knownFamily(const std::string& family, FontFile& out) {
  Match match, lastResort;
  if (family.empty() || !matchFamily(family, match)) return false;
  const bool fellThrough = matchFamily(kAbsentFamily, lastResort) && lastResort.file.path == match.file.path &&
                           lastResort.file.faceIndex == match.file.faceIndex;
  if (fellThrough && folded(match.family) != folded(family) && !isGenericFamily(family)) return false;
  out = match.file;
  return true;
}

bool looksLikeFontPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return true;
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  for (const char* ext : {".ttf", ".otf", ".ttc", ".otc"}) {
    const size_t n = std::char_traits<char>::length(ext);
    if (lower.size() > n && lower.compare(lower.size() - n, n, ext) == 0) return true;
  }
  return false;
}

}  // namespace

bool resolveFont(const std::string& name, FontFile& out) {
  if (looksLikeFontPath(name)) {
    struct stat st;
    if (::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      out = FontFile{name, 0};
      return true;
    }
  } else if (knownFamily(name, out)) {
    return true;
  }
  if (knownFamily("Arial", out)) return true;
  Match any;
  if (!matchFamily("sans-serif", any)) return false;
  out = any.file;
  return true;
}

bool resolveFontFace(const std::string& family, int weight, FontSlant slant, FontFile& out) {
  const int fcSlant = slant == FontSlant::Italic    ? FC_SLANT_ITALIC
                      : slant == FontSlant::Oblique ? FC_SLANT_OBLIQUE
                                                    : FC_SLANT_ROMAN;
  Match match;
  if (family.empty() || !matchFamily(family, match, FcWeightFromOpenType(weight), fcSlant)) return false;
  out = match.file;
  return true;
}

std::string defaultFontPath() {
  Match match;
  return matchFamily("sans-serif", match) ? match.file.path : std::string();
}

}  // namespace imageio
