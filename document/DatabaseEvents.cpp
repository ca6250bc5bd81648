// Event log of CDatabase. Every query waits for the save thread first, so an event queued a moment ago (an
// undo right after an action) is seen.

#include <climits>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "document/Database.h"
#include "document/SqlStatement.h"

namespace {

const char* const kEventColumns =
    "SELECT EventIndex, Time, EventClass, StrokeID, Para1, Para2, Para3, Para4, Para5, Para6, Para7, Para8, Para9, "
    "FileName, FileNameFrom FROM EventDataInfo ";

void FillEvent(const CSqlStatement& stmt, myeventinfo* event) {
  event->EventIndex = stmt.ColumnInt(0);
  event->Time = stmt.ColumnDouble(1);
  event->EventClass = stmt.ColumnInt(2);
  event->StrokeID = stmt.ColumnInt(3);
  double* paras[] = {&event->Para1, &event->Para2, &event->Para3, &event->Para4, &event->Para5,
                     &event->Para6, &event->Para7, &event->Para8, &event->Para9};
  for (int p = 0; p < 9; ++p) *paras[p] = stmt.ColumnDouble(4 + p);
  // A NULL text (a row of an older or foreign writer) reads as empty.
  event->FileName = stmt.ColumnText(13);
  event->FileNameFrom = stmt.ColumnText(14);
}

constexpr int kClassStrokePoint = 5;

// (int)(value + 0.001), kept inside int for numbers a damaged file may hold.
int RoundedInt(double value) {
  double v = value + 0.001;
  if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int>(v);
}

}  // namespace

int CDatabase::ReadEvents(const char* where, const SqlBinder& bind, size_t limit, std::vector<myeventinfo>& events) {
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  std::string sql = std::string(kEventColumns) + where;
  CSqlStatement stmt(m_pDB, sql.c_str());
  if (!stmt.IsPrepared()) return -1;
  bind(stmt);
  size_t read = 0;
  while (limit == 0 || read < limit) {
    int rc = stmt.Step();
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return -1;
    myeventinfo event;
    FillEvent(stmt, &event);
    events.push_back(std::move(event));
    ++read;
  }
  return 0;
}

int CDatabase::ReadEvent(const char* where, const SqlBinder& bind, myeventinfo* event) {
  std::vector<myeventinfo> found;
  if (ReadEvents(where, bind, 1, found) != 0) return -2;
  if (found.empty()) return -1;
  *event = std::move(found.front());
  return 0;
}

int CDatabase::DeleteAboveEvents(int index) {
  if (WaitFinfishSaving() != 1) return -1;
  const int args[] = {index, 3, 4, 7, 8};
  return RunStatement(
      "DELETE FROM EventDataInfo WHERE EventIndex > ? AND EventClass != ? AND EventClass != ? AND EventClass != ? "
      "AND EventClass != ?",
      args, 5);
}

int CDatabase::DeleteAboveAllEvents(int index) {
  if (WaitFinfishSaving() != 1) return -1;
  return RunStatement("DELETE FROM EventDataInfo WHERE EventIndex > ?", &index, 1);
}

int CDatabase::AlterEventsStrokeID(int stroke) {
  if (WaitFinfishSaving() != 1) return -1;
  const int args[] = {stroke, stroke};
  return RunStatement("UPDATE EventDataInfo SET StrokeID = ? WHERE StrokeID > ?", args, 2);
}

int CDatabase::DeleteAndAlterEvents(int n) {
  if (DeleteAboveEvents(n) != 0) return -1;
  if (GetMaxEventIndexStroke(n) != GetMaxEventIndex() && AlterEventsStrokeID(n) != 0) return -1;
  return 0;
}

int CDatabase::DeleteBelowEvents(int stroke) {
  if (WaitFinfishSaving() != 1) return -1;
  const int args[] = {stroke, 1, 2, 6, 9, 3, 7};
  return RunStatement(
      "DELETE FROM EventDataInfo WHERE StrokeID < ? AND EventClass != ? AND EventClass != ? AND EventClass != ? AND "
      "EventClass != ? AND EventClass != ? AND EventClass != ?",
      args, 7);
}

int CDatabase::StepToEvent(myeventinfo* event, const char* where, int index, bool skipStrokePoints) {
  if (!event) return -1;
  if (WaitFinfishSaving() != 1) return -1;
  int rc = ReadEvent(
      where,
      [&](CSqlStatement& stmt) {
        stmt.Bind(1, index);
        if (skipStrokePoints) stmt.Bind(2, kClassStrokePoint);
      },
      event);
  return rc == -2 ? -1 : event->EventIndex;
}

int CDatabase::GetLastEventInfo(myeventinfo* event, int index, bool skipStrokePoints) {
  return StepToEvent(event,
                     skipStrokePoints ? "WHERE EventIndex = (SELECT MAX(EventIndex) AS MAXVALUE FROM EventDataInfo "
                                        "WHERE EventIndex <? AND EventClass <> ?) "
                                      : "WHERE EventIndex = (SELECT MAX(EventIndex) AS MAXVALUE FROM EventDataInfo "
                                        "WHERE EventIndex <?) ",
                     index, skipStrokePoints);
}

int CDatabase::GetNextEventInfo(myeventinfo* event, int index, bool skipStrokePoints) {
  if (!skipStrokePoints) {
    // Nothing follows the largest index (and index + 1 would overflow): the record stays as it was.
    if (index == INT_MAX) return event ? event->EventIndex : -1;
    return StepToEvent(event, "WHERE EventIndex = ? ", index + 1, false);
  }
  return StepToEvent(event,
                     "WHERE EventIndex = (SELECT MIN(EventIndex) AS MINVALUE FROM EventDataInfo WHERE EventIndex >? "
                     "AND EventClass <> ?) ",
                     index, true);
}

int CDatabase::GetMaxEventIndex() {
  if (WaitFinfishSaving() != 1) return -1;
  return QueryInt("SELECT MAX(EventIndex) AS MAXVALUE FROM EventDataInfo", nullptr, 0, 0, -1);
}

int CDatabase::GetMaxEventStroke() {
  if (WaitFinfishSaving() != 1) return -1;
  return QueryInt("SELECT MAX(StrokeID) FROM EventDataInfo", nullptr, 0, 0, -1);
}

int CDatabase::GetNewestEventNotOf(const std::vector<int>& classes) {
  if (WaitFinfishSaving() != 1) return -1;
  std::string sql = "SELECT MAX(EventIndex) FROM EventDataInfo WHERE EventClass NOT IN (";
  for (size_t i = 0; i < classes.size(); ++i) sql += (i ? ",?" : "?");
  sql += ")";
  return QueryInt(sql.c_str(), classes.data(), static_cast<int>(classes.size()), 0, -1);
}

int CDatabase::GetEventClassFromEventIndex(int index) {
  if (WaitFinfishSaving() != 1) return -1;
  return QueryInt("SELECT EventClass FROM EventDataInfo WHERE EventIndex = ?", &index, 1, -1, -1);
}

int CDatabase::GetStrokeFromEventIndex(int index) {
  if (WaitFinfishSaving() != 1) return -1;
  return QueryInt("SELECT StrokeID FROM EventDataInfo WHERE EventIndex = ?", &index, 1, -1, -1);
}

int CDatabase::GetMaxStrokeClassFromEventIndex(int index) {
  if (WaitFinfishSaving() != 1) return -1;
  // A layer conversion (41) stores cells under its stroke id like a stroke's end (11) and a copy (31).
  const int args[] = {index, 11, 31, 41};
  return QueryInt(
      "SELECT MAX(StrokeID) FROM EventDataInfo WHERE EventIndex <= ? AND (EventClass = ? OR EventClass = ? OR "
      "EventClass = ?)",
      args, 4, 0, -1);
}

int CDatabase::GetMaxEventIndexStroke(int stroke) {
  if (WaitFinfishSaving() != 1) return -1;
  return QueryInt("SELECT MAX(EventIndex) AS MAXVALUE FROM EventDataInfo WHERE StrokeID = ?", &stroke, 1, 0, -1);
}

int CDatabase::GetMaxEventFromClass(myeventinfo* event, int eventClass, int layer, int stroke) {
  if (!event) return -1;
  // Sealed events the disk has not taken yet (its writes failing for want of room) are answered from the queue:
  // they are no reason for a read to fail. The queue is looked at before the file, so an event written meanwhile
  // is in one of the two.
  std::vector<myeventinfo> queued;
  {
    std::lock_guard<std::mutex> lock(m_mutexData);
    auto it = m_listPendingEvents.begin();
    for (size_t i = m_nOpenEvents; i < m_listPendingEvents.size(); ++i) queued.push_back(*it++);
  }
  // The layer id is matched within a small tolerance, as numbers are stored as doubles.
  auto matches = [&](const myeventinfo& e) {
    return e.EventClass == eventClass && (layer == -1 || (e.Para1 > layer - 0.001 && e.Para1 < layer + 0.001)) &&
           (stroke == -1 || e.StrokeID == stroke);
  };
  std::set<int> queuedIndexes;
  const myeventinfo* newestQueued = nullptr;
  for (const myeventinfo& e : queued) {
    queuedIndexes.insert(e.EventIndex);
    if (matches(e) && (!newestQueued || e.EventIndex >= newestQueued->EventIndex)) newestQueued = &e;
  }

  std::string inner = "SELECT MAX(EventIndex) AS MAXVALUE FROM EventDataInfo WHERE EventClass = ? AND EventIndex <= ? ";
  if (layer != -1) inner += "AND Para1 > ? AND Para1 < ? ";
  if (stroke != -1) inner += "AND StrokeID = ?  ";
  const std::string where = "WHERE EventIndex = (" + inner + ") ";
  myeventinfo stored;
  int found = -1;
  // A row that a queued event of the same index is about to replace is not the file's answer: the next older is.
  for (int below = INT_MAX;;) {
    found = ReadEvent(
        where.c_str(),
        [&](CSqlStatement& stmt) {
          int next = 1;
          stmt.Bind(next++, eventClass);
          stmt.Bind(next++, below);
          if (layer != -1) {
            stmt.Bind(next++, layer - 0.001);
            stmt.Bind(next++, layer + 0.001);
          }
          if (stroke != -1) stmt.Bind(next++, stroke);
        },
        &stored);
    if (found != 0 || queuedIndexes.count(stored.EventIndex) == 0) break;
    if (stored.EventIndex == INT_MIN) break;
    below = stored.EventIndex - 1;
  }
  if (found == -2) return -2;
  if (newestQueued && (found != 0 || newestQueued->EventIndex > stored.EventIndex)) {
    *event = *newestQueued;
    return 0;
  }
  if (found == 0) *event = std::move(stored);
  return found;
}

int CDatabase::GetAllSetBackgroundEvents(std::vector<myeventinfo>& events) {
  if (WaitFinfishSaving() != 1) return -1;
  return ReadEvents("WHERE EventClass = ? ", [](CSqlStatement& stmt) { stmt.Bind(1, 6); }, 0, events);
}

// The three text readers report a statement error as -1 instead of stopping the program; the text is then left
// as the caller had it.
int CDatabase::TEXT_GetText(std::string& text, int layer, int stroke) {
  myeventinfo event;
  int rc = GetMaxEventFromClass(&event, 61, layer, stroke);
  if (rc == -2) return -1;
  text = rc == 0 ? event.FileName : std::string();
  return 0;
}

int CDatabase::TEXT_GetFontInfo(std::string& font, int& size, int& second, int layer, int stroke) {
  myeventinfo event;
  int rc = GetMaxEventFromClass(&event, 60, layer, stroke);
  if (rc == -2) return -1;
  if (rc == 0) {
    font = event.FileName;
    size = RoundedInt(event.Para2);
    second = RoundedInt(event.Para3);
  } else {
    font.clear();
    size = 72;
    second = 0;
  }
  return 0;
}

int CDatabase::TEXT_GetFormat(DRAWING_TEXT_FORMAT* format, int layer, int stroke) {
  if (!format) return -1;
  myeventinfo event;
  int rc = GetMaxEventFromClass(&event, 62, layer, stroke);
  if (rc == -2) return -1;
  if (rc == 0 && DecodeStringToDrawingTextFormat(event.FileName, format) != 0) {
    std::fprintf(stderr, "document: the text format of layer %d cannot be read; kept as it was\n", layer);
  }
  return 0;
}
