#pragma once
// The marks' own history over the document's: where each mark made on this photo begins in the document's event
// list, the blur mode and blur type it was made in, and how many of them are in effect. Undo walks the document
// back to the beginning of the newest mark in effect, redo forward over the next mark (and, for the newest mark,
// on to the document's newest step): the steps between two marks (a blur type's layer switches and lines, a mode
// switch there and back, brush changes) are passed over, and each undo or redo takes back or brings back exactly
// one mark. The photo's import lies below the first mark, so undo never reaches it.

#include <cstddef>
#include <vector>

namespace plugin {

class MarkSteps {
 public:
  struct Mark {
    int before = 0;  // the document's event index just below the mark's first event
    int mode = 0;    // the blur mode it was made in (1 or 2)
    int blurType = 0;  // the blur type in effect when it was made (0-4)
    bool operator==(const Mark& o) const { return before == o.before && mode == o.mode && blurType == o.blurType; }
  };

  void clear() {
    marks_.clear();
    inEffect_ = 0;
  }
  // A new mark: the marks undone before it are gone.
  void add(const Mark& mark) {
    cut();
    marks_.push_back(mark);
    inEffect_ = marks_.size();
  }
  // A change that is no mark was recorded where undo stopped: the document cut its redo, and so do the marks.
  void cut() { marks_.resize(inEffect_); }

  // The mark undo would take back, or redo bring back, in blur mode `mode`: a mark of the other mode is out of
  // reach there (its layer is hidden), and undo and redo offer nothing.
  const Mark* toUndo(int mode) const {
    return inEffect_ > 0 && marks_[inEffect_ - 1].mode == mode ? &marks_[inEffect_ - 1] : nullptr;
  }
  const Mark* toRedo(int mode) const {
    return inEffect_ < marks_.size() && marks_[inEffect_].mode == mode ? &marks_[inEffect_] : nullptr;
  }
  // Whether redo would bring back the newest mark: it then goes on to the document's newest step.
  bool redoReachesNewest() const { return inEffect_ + 1 == marks_.size(); }
  void undone() { if (inEffect_ > 0) --inEffect_; }
  void redone() { if (inEffect_ < marks_.size()) ++inEffect_; }
  bool anyUndone() const { return inEffect_ < marks_.size(); }
  std::size_t inEffect() const { return inEffect_; }
  const std::vector<Mark>& marks() const { return marks_; }

  // The marks in effect as numbers the document keeps (before, mode, blur type, ...).
  std::vector<double> encode() const;
  // The marks kept by encode, when they are sound for a document whose newest step is `newest`: beginnings in
  // increasing order below it, modes 1 or 2, blur types 0-4. Anything else gives no marks.
  static MarkSteps decode(const std::vector<double>& kept, int newest);

 private:
  std::vector<Mark> marks_;
  std::size_t inEffect_ = 0;
};

}  // namespace plugin
