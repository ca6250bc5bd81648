/*
 * Keeps observers in a list in the order they were added and calls the matching ones on the
 * posting thread. One mutex guards the list, the ids and the removed flags. A post copies the
 * matching observers under the lock, then calls them without it, so the list may change meanwhile.
 * The shared pointers in that copy keep a removed observer's memory valid, and its flag tells the
 * delivery to skip it.
 */
#include "kits/appkit/NotificationCenter.h"

#include <algorithm>

namespace appkit {

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter* center = new NotificationCenter;  // alive for threads posting during exit
  return *center;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(const void* owner, const std::string& name,
                                                               const void* object, Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto obs = std::make_shared<Observer>();
  obs->id = nextId_++;
  obs->owner = owner;
  obs->name = name;
  obs->object = object;
  obs->handler = std::move(handler);
  observers_.push_back(obs);
  return obs->id;
}

void NotificationCenter::removeObserver(ObserverId id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find_if(observers_.begin(), observers_.end(), [&](auto& o) { return o->id == id; });
  if (it == observers_.end()) return;
  (*it)->removed = true;
  observers_.erase(it);
}

void NotificationCenter::removeObserversOf(const void* owner) {
  std::lock_guard<std::mutex> lock(mutex_);
  observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                  [&](auto& o) {
                                    // Owners are compared by address only, so a null owner removes
                                    // the observers added with a null owner.
                                    if (o->owner != owner) return false;
                                    o->removed = true;
                                    return true;
                                  }),
                   observers_.end());
}

void NotificationCenter::removeObserversOf(const void* owner, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                  [&](auto& o) {
                                    if (o->owner != owner || o->name != name) return false;
                                    o->removed = true;
                                    return true;
                                  }),
                   observers_.end());
}

void NotificationCenter::post(const std::string& name, const void* object, UserInfo userInfo) {
  Notification n;
  n.name = name;
  n.object = object;
  n.userInfo = std::move(userInfo);
  post(n);
}

// Observers for every name are stored with an empty name, so they don't match a real one here.
bool NotificationCenter::hasObserverNamed(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& o : observers_) {
    if (!o->removed && o->name == name) return true;
  }
  return false;
}

void NotificationCenter::post(const Notification& n) {
  std::vector<std::shared_ptr<Observer>> matching;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& o : observers_) {
      // An observer with an empty name and object A hears each post from A, but not one posted
      // with a null object.
      if ((o->name.empty() || o->name == n.name) && (!o->object || o->object == n.object)) matching.push_back(o);
    }
  }
  // Handlers run outside the lock so they may post, add and remove observers.
  for (auto& o : matching) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Checked anew before each call: if the first handler removes the second observer, the
      // second is skipped in this same delivery.
      if (o->removed) continue;
    }
    o->handler(n);
  }
}

}  // namespace appkit
