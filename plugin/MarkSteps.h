#pragma once
// The marks' own history over the document's: where each entry made on this photo begins in the document's
// event list, the blur mode it was made in and the layer it changed, and the blur type in effect. An entry is a
// mark, a Clear, or a blur type painted on the level layer (which wipes the level marks below it). The document's
// history is one line and undo and redo act only in the mode whose layer is active: undo in a mode takes back the
// newest step the user made, when it was made in that mode, walking the document back to where it began; redo
// walks forward again to where that undo began. A step made in the other mode stops undo there (it would leave
// the other mode's layer active): nothing is taken, so nothing is lost. What lies between (a mode switch there
// and back, brush changes, a blur type that painted the very lines the level layer held) goes with the step
// below it, so each undo or redo changes the layers by exactly one step. A blur type is a step only once the
// user has marked (the import's blur types are not). The photo's import lies below every entry (the floor), so
// undo never reaches it.

#include <cstddef>
#include <vector>

namespace plugin {

class MarkSteps {
 public:
  enum class Kind { Stroke, Clear, Wipe };
  struct Mark {
    int before = 0;    // the document's event index just below the entry's first event
    int mode = 0;      // the blur mode whose layer it changed (1 or 2)
    int blurType = 0;  // a mark: the blur type in effect when it was made; a wipe: the blur type it painted (0-4)
    Kind kind = Kind::Stroke;
    // The blur mode it was made in when not that of its layer: a blur type's (1 or 2; -1 unknown, kept by an
    // earlier version or made before a mode was chosen, which undo takes back in neither mode).
    int madeIn = 0;
    int madeInMode() const { return madeIn != 0 ? madeIn : mode; }
    bool operator==(const Mark& o) const {
      return before == o.before && mode == o.mode && blurType == o.blurType && kind == o.kind &&
             madeInMode() == o.madeInMode();
    }
  };

  // A new photo: no marks, and undo stops at floor (the import's last event).
  void reset(int floor) {
    marks_.clear();
    redo_.clear();
    floor_ = floor;
    complete_ = true;
  }
  int floor() const { return floor_; }

  // A new entry where the document stands now (index `now`): what was undone before it is gone.
  void add(const Mark& mark, int now);
  // Takes back the entry just added (the document refused it).
  void dropNewest() {
    if (!marks_.empty()) marks_.pop_back();
  }
  // A change that is no mark was recorded where the document stands (index `now`): the redo is gone, and so are
  // the entries it held.
  void cut(int now);

  // Whether mode's layer shows something a Clear would take away (a mark, or a blur type's lines).
  bool layerHoldsSomething(int mode, int now) const;
  // The entry undo in `mode` takes back with the document at `now`: the newest step in effect above the floor,
  // when it was made in that mode; null when there is none or it was made in the other mode.
  const Mark* toUndo(int mode, int now) const;
  // The blur type in effect just below an entry (what undoing it brings back).
  int blurTypeBelow(const Mark& mark) const;
  // An undo walked the document back to the mark over `steps` of its steps (kept with the document; redo goes
  // by redoTarget), to index `at` (the blur type in effect before: `blurTypeFrom`).
  void undone(int mode, int steps, int blurTypeFrom, int at) { redo_.push_back({mode, steps, blurTypeFrom, at}); }
  // How many of the document's steps the undo redo in `mode` takes back walked, with the blur type in effect
  // before it; false when there is nothing to redo in that mode.
  bool toRedo(int mode, int* steps, int* blurType) const;
  // The event index where the newest undo began, for a document whose newest event is `newest`: redo walks
  // forward to it, however the document groups its events into steps.
  int redoTarget(int newest) const { return redo_.size() >= 2 ? redo_[redo_.size() - 2].at : newest; }
  void redone() {
    if (!redo_.empty()) redo_.pop_back();
  }
  bool anyUndone() const { return !redo_.empty(); }
  const std::vector<Mark>& marks() const { return marks_; }

  // Every entry (also those undone: their events stay in the file until the next change) as numbers the
  // document keeps: (before, code, blur type) for each, the code being the mode for a stroke, the mode + 2 for
  // a Clear, and for a wipe (always of the level layer) -3 when made in subject marking, -4 in level marking
  // and -2 when unknown.
  std::vector<double> encode() const;
  // The entries kept by encode, for a document whose newest event is `newest` and whose import ends at
  // `floor`. An entry whose events did not reach the document (a run killed before they were written) is left
  // out with those after it; a list that is not sound (a beginning at or below the floor, out of order, an
  // unknown code or blur type) gives none. A document without a list may hold marks nobody knows of: a Clear
  // then counts as taking something away.
  static MarkSteps decode(const std::vector<double>& kept, int newest, int floor);
  // What redo offers, as numbers the document keeps beside where its undo left it: the newest event index, then
  // (mode, steps, blur type, index reached) for each undo, oldest first; none when nothing is undone.
  std::vector<double> encodeUndone(int newest) const;
  // Takes up what encodeUndone kept, for a document standing at `now` below its newest event `newest`. Kept
  // numbers that do not lead, undo by undo, from that newest event down to `now` (written for another history,
  // or a run killed half-way through an undo) offer no redo; false then.
  bool restoreUndone(const std::vector<double>& kept, int now, int newest);

 private:
  struct Undone {
    int mode;
    int steps;
    int blurType;
    int at;  // the document's event index once the undo was done
  };
  // No entries known, though the layers may hold marks.
  static MarkSteps unsound(int floor);
  // How many entries the document at `now` has in effect.
  std::size_t inEffect(int now) const;
  // Whether entry i is a step of its own: a mark or Clear, or a blur type that changed the level layer (another
  // type, or what it wiped) once the user has marked.
  bool isStep(std::size_t i) const;

  std::vector<Mark> marks_;
  std::vector<Undone> redo_;
  int floor_ = 0;
  bool complete_ = true;  // marks_ holds every mark on the layers
};

}  // namespace plugin
