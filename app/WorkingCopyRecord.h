#pragma once
// What the working copy was when it last held no unsaved work, kept in a small file beside it: a start after a
// quit or a crash reads it to tell saved work from unsaved work, and to give the work back its document's name.

#include <string>

namespace app {

struct WorkingCopyRecord {
  // The document file the work was last saved to or opened from (its name is the work's title); empty for new work.
  std::string documentPath;
  // Where a plain Save writes; empty until the first save.
  std::string savePath;
  // The identity of the document the working copy held when the record was written: a record names only the
  // copy whose identity it carries. Empty when unknown.
  std::string identity;
  // The working copy's SQLite change counter and size when it held no unsaved work; {-1, -1} when it holds
  // some. The counter moves with every write, so a change that keeps the size and the modification time still
  // tells.
  long long stamp[2] = {-1, -1};
  // A document that holds all of the copy's work and more: the copy was saved to it while the copy's own disk
  // refused the work (a Save Elsewhere on a full disk), and the work saved but not written was lost from the copy
  // at the quit. Empty when the copy holds its work itself. A record without this line reads it as empty.
  std::string newerDocument;
  // What of the session's work the copy had not taken when the record was written (DWD_GetUnwrittenKind: 0
  // nothing, 1 marks, 2 a photo brought in, 3 other changes): a session that ended then, by a quit that let it go
  // or a crash, lost it, and the next start says so. A record without this line reads it as 0.
  int unwritten = 0;

  // The record's file for a working copy.
  static std::string pathFor(const std::string& workingCopy);
  // False (and the record left as it was) when the file is missing or not a record. A record of the older form
  // (modification times, no identity) cannot say which copy it was written for: it gives no names, no saved
  // state and no identity, so the work comes back unnamed and unsaved and a Save asks where to go.
  bool read(const std::string& file);
  // Written aside, synced and renamed into place, and the folder synced, so a crash leaves the old record or
  // the new one, never half of one. When the disk has no room for that, a short record is rewritten in place.
  bool write(const std::string& file) const;
};

}  // namespace app
