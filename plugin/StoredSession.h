#pragma once
// What the user chose in a session that shapes its result and that the marks do not hold: the marker rectangle
// (photo pixels, as the session holds it), the blur type and the blur strength; and where the marks' history
// begins. The document keeps them as settings beside the marks, written as they change, so that a session
// taken up again (a recovered working copy, a saved document opened again) goes on with them. They are no undo entries: an undo takes back marks
// only, as in the running session. Main thread only.

#include <optional>
#include <vector>

#include "document/DocumentInterface.h"
#include "plugin/ViewGeometry.h"

namespace plugin {

struct StoredSession {
  std::optional<ViewRect> marker;
  std::optional<int> blurType;      // 0-4
  std::optional<int> blurStrength;  // the strength slider's value
  std::vector<double> marks;        // the marks' history, as MarkSteps keeps it (empty: none)
  std::vector<double> undone;       // what redo offers, as MarkSteps keeps it (empty: none)

  // The strength slider's range.
  static constexpr int kMinStrength = 1;
  static constexpr int kMaxStrength = 10;

  // What the document holds; a value missing, damaged or out of range is left empty (the import's default then
  // applies).
  static StoredSession read(DWD_HANDLE document);
  // Each writes only what differs from the document's value; false when the document cannot take it.
  static bool storeMarker(DWD_HANDLE document, const ViewRect& marker);
  // Written as the state shown, with where the document's undo stands.
  static bool storeBlurType(DWD_HANDLE document, int type);
  static bool storeBlurStrength(DWD_HANDLE document, int strength);
  // Written with the events of the action under way, not at once.
  static bool storeMarks(DWD_HANDLE document, const std::vector<double>& marks);
  // Written with where the document's undo left it, in its next batch.
  static bool storeUndone(DWD_HANDLE document, const std::vector<double>& undone);
  // A new photo starts from the import's defaults.
  static void forget(DWD_HANDLE document);
};

}  // namespace plugin
