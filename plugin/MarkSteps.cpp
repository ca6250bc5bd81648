#include "plugin/MarkSteps.h"

#include <cmath>

namespace plugin {

std::vector<double> MarkSteps::encode() const {
  std::vector<double> kept;
  for (size_t i = 0; i < inEffect_; ++i) {
    kept.push_back(marks_[i].before);
    kept.push_back(marks_[i].mode);
    kept.push_back(marks_[i].blurType);
  }
  return kept;
}

MarkSteps MarkSteps::decode(const std::vector<double>& kept, int newest) {
  MarkSteps steps;
  if (kept.size() % 3 != 0) return steps;
  int last = -1;
  for (size_t i = 0; i < kept.size(); i += 3) {
    const double before = kept[i], mode = kept[i + 1], type = kept[i + 2];
    if (!std::isfinite(before) || before != std::trunc(before) || before <= last || before >= newest ||
        (mode != 1 && mode != 2) || !(type >= 0 && type <= 4) || type != std::trunc(type))
      return MarkSteps{};
    last = int(before);
    steps.marks_.push_back({last, int(mode), int(type)});
  }
  steps.inEffect_ = steps.marks_.size();
  return steps;
}

}  // namespace plugin
