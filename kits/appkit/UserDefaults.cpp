/*
 * Keeps typed settings as text in one group of a GLib key file held in memory. Getters fetch the
 * text through raw() and convert it on reading, so a value can be read as another type than it was
 * set as. Setters format their value and pass it to store(), which changes the copy in memory and
 * then rewrites the whole file. One mutex guards the key file across all of this.
 */
#include "kits/appkit/UserDefaults.h"

#include <glib.h>

#include <cctype>
#include <cmath>
#include <cstdio>

#include "kits/appkit/Folders.h"

namespace appkit {

namespace {

const char* const kGroup = "Defaults";

// Key-file keys may not hold '=', '[', ']', line breaks or a leading '#'; escape those (and '%') so any key
// round-trips.
std::string escapeKey(const std::string& key) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < key.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(key[i]);
    // A space needs escaping just at the ends of a key, where the key-file format does not keep
    // it.
    bool bad = c == '=' || c == '[' || c == ']' || c == '%' || c < 0x20 || (i == 0 && (c == '#' || c == ' ')) ||
               (i + 1 == key.size() && c == ' ');
    if (bad) {
      out += '%';
      // '=' is 0x3D, so "a=b" becomes "a%3Db"; a key really spelled "a%3Db" becomes "a%253Db" and
      // stays distinct.
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out.empty() ? "%" : out;  // "%" alone never comes from escaping a real key
}

bool textToBool(const std::string& t) {
  size_t i = 0;
  while (i < t.size() && isspace(static_cast<unsigned char>(t[i]))) ++i;
  if (i == t.size()) return false;
  char c = static_cast<char>(tolower(static_cast<unsigned char>(t[i])));
  // The first letter decides, in either case; "no" and "false" fall through to the end.
  if (c == 'y' || c == 't') return true;
  if (c == '+' || c == '-' || c == '.' || isdigit(static_cast<unsigned char>(c))) {
    return g_ascii_strtod(t.c_str() + i, nullptr) != 0.0;
  }
  return false;
}

double textToDouble(const std::string& t) {
  // The words setBool stores, which g_ascii_strtod would read as 0.
  if (t == "true") return 1;
  if (t == "false") return 0;
  return g_ascii_strtod(t.c_str(), nullptr);
}

}  // namespace

UserDefaults& UserDefaults::standard() {
  // Never deleted, so code running during static destruction can still use it.
  static UserDefaults* defaults = new UserDefaults(configDirectory() + "/defaults.ini");
  return *defaults;
}

UserDefaults::UserDefaults(std::string path) : path_(std::move(path)), file_(g_key_file_new()) {
  g_key_file_load_from_file(file_, path_.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
}

UserDefaults::~UserDefaults() { g_key_file_free(file_); }

// Locks the mutex itself, so a caller must not hold it already. The text is copied out, and
// getters convert it after the lock is released.
std::optional<std::string> UserDefaults::raw(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  gchar* v = g_key_file_get_string(file_, kGroup, escapeKey(key).c_str(), nullptr);
  if (!v) return std::nullopt;
  std::string s = v;
  g_free(v);
  return s;
}

bool UserDefaults::hasKey(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return g_key_file_has_key(file_, kGroup, escapeKey(key).c_str(), nullptr);
}

void UserDefaults::removeKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (g_key_file_remove_key(file_, kGroup, escapeKey(key).c_str(), nullptr)) save();
}

bool UserDefaults::boolForKey(const std::string& key, bool fallback) const {
  auto v = raw(key);
  return v ? textToBool(*v) : fallback;
}

long long UserDefaults::integerForKey(const std::string& key, long long fallback) const {
  auto v = raw(key);
  if (!v) return fallback;
  double d = textToDouble(*v);
  // Stored text such as "nan" or "inf" gives 0, not the fallback, which is for absent keys.
  if (!std::isfinite(d)) return 0;
  if (d >= 9.2e18 || d <= -9.2e18) return d > 0 ? INT64_MAX : INT64_MIN;
  // Whole numbers are parsed exactly; reals truncate toward zero like Foundation's integer value.
  if (v->find_first_of(".eE") == std::string::npos) return g_ascii_strtoll(v->c_str(), nullptr, 10);
  // "2.9" gives 2 and "1e3" gives 1000. "true" and "false" also arrive here, since both contain an
  // 'e', and give 1 and 0.
  return static_cast<long long>(d);
}

double UserDefaults::doubleForKey(const std::string& key, double fallback) const {
  auto v = raw(key);
  return v ? textToDouble(*v) : fallback;
}

float UserDefaults::floatForKey(const std::string& key, float fallback) const {
  auto v = raw(key);
  return v ? static_cast<float>(textToDouble(*v)) : fallback;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const { return raw(key); }

bool UserDefaults::store(const std::string& key, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  g_key_file_set_string(file_, kGroup, escapeKey(key).c_str(), text.c_str());
  return save();
}

bool UserDefaults::setBool(const std::string& key, bool value) { return store(key, value ? "true" : "false"); }

bool UserDefaults::setInteger(const std::string& key, long long value) { return store(key, std::to_string(value)); }

bool UserDefaults::setDouble(const std::string& key, double value) {
  char buf[G_ASCII_DTOSTR_BUF_SIZE];
  return store(key, g_ascii_dtostr(buf, sizeof buf, value));  // shortest text that reads back exactly
}

bool UserDefaults::setFloat(const std::string& key, float value) {
  // The ASCII formatter writes '.' as the decimal point in every locale, as g_ascii_strtod expects
  // when reading.
  char buf[64];
  // Nine significant digits read back to the same float.
  g_ascii_formatd(buf, sizeof buf, "%.9g", static_cast<double>(value));
  return store(key, buf);
}

bool UserDefaults::setString(const std::string& key, const std::string& value) { return store(key, value); }

// Call with mutex_ held. It cannot lock for itself: std::mutex is not recursive, and store() and
// removeKey() already hold it.
bool UserDefaults::save() {
  gchar* dir = g_path_get_dirname(path_.c_str());
  // Saving a key file does not create its folder, which may be absent on the first write.
  ensureDirectory(dir);
  g_free(dir);
  GError* err = nullptr;
  // g_key_file_save_to_file writes a temporary file and renames it: a crash never leaves half a file.
  bool ok = g_key_file_save_to_file(file_, path_.c_str(), &err);
  if (!ok) {
    fprintf(stderr, "UserDefaults: cannot write %s: %s\n", path_.c_str(), err ? err->message : "?");
    g_clear_error(&err);
  }
  return ok;
}

// Writes even when nothing changed, so it can retry after a setter returned false: the value is
// still in memory.
bool UserDefaults::synchronize() {
  std::lock_guard<std::mutex> lock(mutex_);
  return save();
}

}  // namespace appkit
