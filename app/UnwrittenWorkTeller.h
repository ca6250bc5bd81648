#pragma once
// When the user hears about work the working copy's disk has not taken: the first failed write of a spell at
// once; again each time the work kept in memory has grown by a quarter of its bound since the last telling, so a
// user who goes on marking is reminded of what a quit would lose; and whenever a mark is refused at the bound.
// A telling not shown (another is on screen) is not counted: it comes with the next report.

namespace app {

class UnwrittenWorkTeller {
 public:
  enum class Telling { kNone, kFirst, kGrown, kRefused };

  // What is due now: after a failed write (refused false) or a refused mark (true), with the bytes not written
  // and the bound at which the document takes no new work.
  Telling due(long long unwrittenBytes, long long bound, bool refused) const;
  // The telling was shown with this much work unwritten.
  void told(long long unwrittenBytes);
  // Writes go through again: the next failure starts a new spell.
  void resumed() { told_ = false; }
  bool toldThisSpell() const { return told_; }

 private:
  bool told_ = false;
  long long toldAt_ = 0;
};

}  // namespace app
