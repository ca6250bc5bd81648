#pragma once
// The AppKit-side notification centre: named notifications with an object and user info, delivered
// synchronously on the posting thread to every matching observer.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace appkit {

using UserInfo = std::map<std::string, std::any>;

struct Notification {
  std::string name;
  const void* object = nullptr;
  UserInfo userInfo;

  // The user-info value under key as T, or fallback when absent or of another type.
  template <typename T>
  T value(const std::string& key, T fallback = T()) const {
    auto it = userInfo.find(key);
    if (it == userInfo.end()) return fallback;
    if (const T* v = std::any_cast<T>(&it->second)) return *v;
    return fallback;
  }
};

class NotificationCenter {
 public:
  using ObserverId = std::uint64_t;
  using Handler = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  // An empty name matches every notification; a null object matches any sender. owner (may be null) groups
  // observers for removeObserversOf. Safe from any thread.
  ObserverId addObserver(const void* owner, const std::string& name, const void* object, Handler handler);
  // After these return, the removed observers are not called again (a call already running on another
  // thread finishes). Safe from inside a handler.
  void removeObserver(ObserverId id);
  void removeObserversOf(const void* owner);
  void removeObserversOf(const void* owner, const std::string& name);

  // True when an observer was added for exactly this name (not only for every name): someone takes it.
  bool hasObserverNamed(const std::string& name);
  // Delivers to the matching observers in the order they were added, on the calling thread. Observers added
  // during a delivery hear only later posts.
  void post(const std::string& name, const void* object = nullptr, UserInfo userInfo = {});
  void post(const Notification& notification);

  NotificationCenter() = default;
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

 private:
  struct Observer {
    ObserverId id;
    const void* owner;
    std::string name;
    const void* object;
    Handler handler;
    bool removed = false;  // guarded by mutex_
  };
  std::mutex mutex_;
  std::vector<std::shared_ptr<Observer>> observers_;
  ObserverId nextId_ = 1;
};

}  // namespace appkit
