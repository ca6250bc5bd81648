/*
 * Keeps a list of entries in ascending order of where they begin, and a stack of undos above it.
 * Undo does not erase an entry: the document's index moves down, and the entries at or above it
 * stop counting until redo moves it up or a new change cuts them off. Queries walk down from the
 * newest entry in effect. Both lists can be turned into plain numbers and back, and are checked on
 * the way in, because later code relies on their order.
 */
#include "plugin/MarkSteps.h"

#include <climits>
#include <cmath>

namespace plugin {

// Works as a prefix count because entries ascend. With beginnings 5 and 9 and now at 9 it gives 1:
// the second entry's first event would be 10, so it is undone.
std::size_t MarkSteps::inEffect(int now) const {
  std::size_t n = 0;
  while (n < marks_.size() && marks_[n].before < now) ++n;
  return n;
}

void MarkSteps::add(const Mark& mark, int now) {
  // The cut must come first, or undone entries would stay below the new one and break the
  // ascending order.
  cut(now);
  marks_.push_back(mark);
}

void MarkSteps::cut(int now) {
  marks_.resize(inEffect(now));
  redo_.clear();
}

// The newest entry on the layer decides, as a Clear or a blur type replaces what lay below it;
// type 0 leaves the layer empty.
bool MarkSteps::layerHoldsSomething(int mode, int now) const {
  for (std::size_t i = inEffect(now); i-- > 0;) {
    const Mark& m = marks_[i];
    if (m.mode != mode) continue;
    if (m.kind == Kind::Stroke) return true;
    if (m.kind == Kind::Clear) return false;
    return m.blurType >= 1 && m.blurType <= 4;
  }
  // With no entry for the layer, an incomplete list cannot prove it empty, so the answer is yes.
  return !complete_;
}

bool MarkSteps::isStep(std::size_t i) const {
  const Mark& m = marks_[i];
  if (m.kind != Kind::Wipe) return true;
  bool marked = false;
  for (std::size_t k = 0; k < i && !marked; ++k) marked = marks_[k].kind != Kind::Wipe && marks_[k].before >= floor_;
  if (!marked) return false;
  if (blurTypeBelow(m) != m.blurType) return true;
  // The same blur type again: a step when the level layer held something else than its lines.
  for (std::size_t k = i; k-- > 0;) {
    const Mark& below = marks_[k];
    if (below.mode != 2) continue;
    if (below.kind == Kind::Wipe) return false;
    // Over a stroke the wipe removed something; over a Clear the layer was empty, so only a type
    // that paints lines changed it.
    return below.kind == Kind::Stroke || m.blurType != 0;
  }
  return !complete_;
}

// The pointer goes into marks_, so it holds only until the next add, cut or reset.
const MarkSteps::Mark* MarkSteps::toUndo(int mode, int now) const {
  for (std::size_t i = inEffect(now); i-- > 0;) {
    const Mark& m = marks_[i];
    if (m.before < floor_) return nullptr;
    if (!isStep(i)) continue;
    return m.madeInMode() == mode ? &m : nullptr;
  }
  return nullptr;
}

int MarkSteps::blurTypeBelow(const Mark& mark) const {
  // A mark or Clear keeps the type it was made in; a blur type's is the one in effect after the entry below.
  if (mark.kind != Kind::Wipe) return mark.blurType;
  // The index comes from the address, so a wipe passed here must be the element of marks_ itself,
  // not a copy.
  const std::size_t i = std::size_t(&mark - marks_.data());
  return i > 0 ? marks_[i - 1].blurType : 0;
}

bool MarkSteps::toRedo(int mode, int* steps, int* blurType) const {
  // Only the newest undo is offered; the outputs stay untouched on false.
  if (redo_.empty() || redo_.back().mode != mode) return false;
  *steps = redo_.back().steps;
  *blurType = redo_.back().blurType;
  return true;
}

std::vector<double> MarkSteps::encode() const {
  std::vector<double> kept;
  for (const Mark& m : marks_) {
    kept.push_back(m.before);
    kept.push_back(m.kind == Kind::Stroke  ? m.mode
                   : m.kind == Kind::Clear ? m.mode + 2
                   : m.madeInMode() == 1   ? -3
                   : m.madeInMode() == 2   ? -4
                                           : -2);
    kept.push_back(m.blurType);
  }
  return kept;
}

MarkSteps MarkSteps::decode(const std::vector<double>& kept, int newest, int floor) {
  MarkSteps steps;
  steps.reset(floor);
  // An empty list passes the checks below and comes back with no entries but marked incomplete.
  steps.complete_ = !kept.empty();
  if (kept.size() % 3 != 0) return MarkSteps::unsound(floor);
  int last = -1;
  for (size_t i = 0; i < kept.size(); i += 3) {
    const double before = kept[i], code = kept[i + 1], type = kept[i + 2];
    // Ranges first: a number no int holds is refused before it is converted.
    if (!(before >= floor && before <= INT_MAX) || before != std::trunc(before) || before <= last ||
        !(type >= 0 && type <= 4) || type != std::trunc(type))
      return MarkSteps::unsound(floor);
    Mark m;
    m.blurType = int(type);
    if (code == 1 || code == 2) {
      m.mode = int(code);
    } else if (code == 3 || code == 4) {
      m.mode = int(code) - 2;
      m.kind = Kind::Clear;
    } else if (code == -2 || code == -3 || code == -4) {
      m.mode = 2;
      m.kind = Kind::Wipe;
      // Reverses encode: -3 gives mode 1, -4 gives mode 2.
      m.madeIn = code == -2 ? -1 : int(-code) - 2;
    } else {
      return MarkSteps::unsound(floor);
    }
    m.before = last = int(before);
    // Written with its events: one that begins at or above the newest event never reached the file.
    if (before < newest) steps.marks_.push_back(m);
  }
  return steps;
}

std::vector<double> MarkSteps::encodeUndone(int newest) const {
  if (redo_.empty()) return {};
  std::vector<double> kept{double(newest)};
  for (const Undone& u : redo_) {
    kept.insert(kept.end(), {double(u.mode), double(u.steps), double(u.blurType), double(u.at)});
  }
  return kept;
}

bool MarkSteps::restoreUndone(const std::vector<double>& kept, int now, int newest) {
  redo_.clear();
  // One leading number, then at least one group of four.
  if (kept.size() < 5 || (kept.size() - 1) % 4 != 0 || kept[0] != newest || now >= newest) return false;
  std::vector<Undone> undone;
  double above = newest;
  for (size_t i = 1; i < kept.size(); i += 4) {
    const double mode = kept[i], steps = kept[i + 1], type = kept[i + 2], at = kept[i + 3];
    for (double v : {steps, type, at}) {
      if (!std::isfinite(v) || v != std::trunc(v)) return false;
    }
    // Each undo ends below where the one before it ended, never in the import.
    if ((mode != 1 && mode != 2) || steps < 1 || steps > above - at || type < 0 || type > 4 || !(at < above) ||
        at < floor_) {
      return false;
    }
    undone.push_back({int(mode), int(steps), int(type), int(at)});
    above = at;
  }
  // From newest 20, undos reaching 15 and then 12 fit only a document standing at 12.
  if (above != now) return false;
  redo_ = std::move(undone);
  return true;
}

MarkSteps MarkSteps::unsound(int floor) {
  MarkSteps steps;
  steps.reset(floor);
  // Must follow reset, which sets it to true.
  steps.complete_ = false;
  return steps;
}

}  // namespace plugin
