/*
 * Decides which telling is due from the last one shown; due changes nothing, so told must follow
 * each telling shown.
 */
#include "app/UnwrittenWorkTeller.h"

namespace app {

UnwrittenWorkTeller::Telling UnwrittenWorkTeller::due(long long unwrittenBytes, long long bound, bool refused) const {
  if (refused) return Telling::kRefused;
  if (!told_) return Telling::kFirst;
  // With bound 400 and toldAt_ 100, kGrown comes from 200 on; a bound under 4 never gives it.
  const long long step = bound > 0 ? bound / 4 : 0;
  return step > 0 && unwrittenBytes >= toldAt_ + step ? Telling::kGrown : Telling::kNone;
}

void UnwrittenWorkTeller::told(long long unwrittenBytes) {
  told_ = true;
  toldAt_ = unwrittenBytes;
}

}  // namespace app
