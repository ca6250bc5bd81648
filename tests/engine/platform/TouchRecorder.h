/*
 * Turns touch callbacks into plain data that a test can compare afterwards. Each callback hands
 * its phase letter and set to record, which appends one Delivery to log, in order of arrival.
 */
#pragma once
// A view-protocol touch delegate that records every delivery: phase, touch ids and view locations.

#include <vector>

#include "engine/foundation/CCSet.h"
#include "engine/platform/CCEGLViewProtocol.h"
#include "engine/scene/CCTouch.h"

namespace platform_test {

// ids and points run in parallel: the same index means the same touch.
struct Delivery {
  char phase;
  std::vector<int> ids;
  std::vector<stage2d::CCPoint> points;
};

struct TouchRecorder : stage2d::EGLTouchDelegate {
  std::vector<Delivery> log;
  void record(char phase, stage2d::CCSet* set) {
    Delivery d{phase, {}, {}};
    for (auto it = set->begin(); it != set->end(); ++it) {
      auto* t = static_cast<stage2d::CCTouch*>(*it);
      d.ids.push_back(t->getID());
      d.points.push_back(t->getLocationInView());
    }
    // An empty set is logged too, so tests can tell an empty delivery from none.
    log.push_back(d);
  }
  void touchesBegan(stage2d::CCSet* s, stage2d::CCEvent*) override { record('b', s); }
  void touchesMoved(stage2d::CCSet* s, stage2d::CCEvent*) override { record('m', s); }
  void touchesEnded(stage2d::CCSet* s, stage2d::CCEvent*) override { record('e', s); }
  void touchesCancelled(stage2d::CCSet* s, stage2d::CCEvent*) override { record('c', s); }
};

}  // namespace platform_test
