#pragma once
// The one target of a shared panel (the colour and font panels): whoever set it last hears the panel's
// choices, and an owner that goes away disconnects only itself.

#include <functional>
#include <utility>

namespace appkit {

template <typename Choice>
class PanelTarget {
 public:
  using Action = std::function<void(const Choice&)>;

  void set(const void* owner, Action action) {
    owner_ = owner;
    action_ = std::move(action);
  }
  // Disconnects the owner when it is still the target; a later target stays.
  void remove(const void* owner) {
    if (owner_ != owner) return;
    owner_ = nullptr;
    action_ = nullptr;
  }
  const void* owner() const { return owner_; }
  // Hands the choice to the target, if there is one. A copy runs, so the target may replace itself.
  void send(const Choice& choice) const {
    Action action = action_;
    if (action) action(choice);
  }

 private:
  const void* owner_ = nullptr;
  Action action_;
};

}  // namespace appkit
