#pragma once
// Typed settings kept in an ini file (the stand-in for NSUserDefaults): $XDG_CONFIG_HOME/quellane/defaults.ini
// for the standard store. Every change is written to the file at once (atomically), so nothing is lost when
// the program stops. Safe from any thread.

#include <mutex>
#include <optional>
#include <string>

struct _GKeyFile;

namespace appkit {

class UserDefaults {
 public:
  static UserDefaults& standard();

  // A store over the given file (read when it exists).
  explicit UserDefaults(std::string path);
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  bool hasKey(const std::string& key) const;
  void removeKey(const std::string& key);

  // Readers convert whatever is stored the way Foundation's values do: a boolean reads as 1 or 0, a number
  // as true when not zero, text by its leading number ("YES"/"true" read as true). Absent: the fallback.
  bool boolForKey(const std::string& key, bool fallback = false) const;
  long long integerForKey(const std::string& key, long long fallback = 0) const;
  double doubleForKey(const std::string& key, double fallback = 0) const;
  float floatForKey(const std::string& key, float fallback = 0) const;
  std::optional<std::string> stringForKey(const std::string& key) const;

  // Each setter writes the file at once: true when the value is on disk (it is kept in memory either way).
  bool setBool(const std::string& key, bool value);
  bool setInteger(const std::string& key, long long value);
  bool setDouble(const std::string& key, double value);
  bool setFloat(const std::string& key, float value);
  bool setString(const std::string& key, const std::string& value);

  // Writes the store to its file now. True on success.
  bool synchronize();
  const std::string& path() const { return path_; }

 private:
  std::optional<std::string> raw(const std::string& key) const;
  bool store(const std::string& key, const std::string& text);
  bool save();

  std::string path_;
  mutable std::mutex mutex_;
  ::_GKeyFile* file_;
};

}  // namespace appkit
