#pragma once
// One open document file: an SQLite database with the tables Layer, StrokesDataInfo and EventDataInfo. Cell
// pictures and events are written by the database's own save thread from two queues; layer rows are written
// at once. A document is outside input: a damaged or foreign file fails the open with a message, it never
// stops the program.

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "document/DocumentTypes.h"
#include "document/EventInfo.h"
#include "document/ImageFilterInfo.h"
#include "document/TextFormat.h"

typedef std::map<STROKE_POSXY, int, stroke_posxy_cmp> CELL_STROKE_MAP;

class CSqlStatement;

class CDatabase {
 public:
  // Opens (creating when missing) the document at path; check IsOpen() afterwards.
  CDatabase(const char* path, int cacheSize);
  // Closes the document (CloseDB); its result is lost here, so owners that can show it call CloseDB first.
  ~CDatabase();
  CDatabase(const CDatabase&) = delete;
  CDatabase& operator=(const CDatabase&) = delete;

  // ---- file, schema and versions ----
  // 0 when the file is open and the save thread runs; -1 (with GetOpenError) when it could not be opened.
  int OpenDB(const char* path, int cacheSize);
  // Writes everything still queued (retrying for a bounded time), stops the save thread and closes the file.
  // What could not be written goes into a recovery file that the next open of this document applies: -1 then
  // (GetCloseError tells why and where the items went), 0 when everything is in the document. Closing a closed
  // database gives 0.
  int CloseDB();
  const std::string& GetCloseError() const { return m_strCloseError; }
  bool IsOpen() const { return m_pDB != nullptr; }
  // True when the document could only be opened for reading: its saves cannot reach the file.
  bool IsReadOnly() const { return m_bReadOnly; }
  const std::string& GetOpenError() const { return m_strOpenError; }
  // True when the last open failed for want of room on the disk (the unsaved work of its recovery file could
  // not be written in, say): the document and that file are sound and left as they were, for an open with room.
  bool OpenFailedForRoom() const { return m_bOpenNoRoom; }
  // The recovery file of a document: beside it, or in the caches folder when its folder is not writable.
  static std::string RecoveryPathBeside(const std::string& document);
  static std::string RecoveryPathInCaches(const std::string& document);
  // A recovery file that cannot be applied is renamed to its path + ".kept-<time>"; of those, the newest this
  // many are kept and older ones deleted.
  static constexpr int kKeptAsideFiles = 3;
  // The version the file had when it was opened: 0 new, 1 before layers existed, 2 current.
  int GetOpenedVersion() const { return m_nOpenedVersion; }
  bool ColumnExisted(const std::string& table, const std::string& column);
  const char* GetFileName() const { return m_strFileName.c_str(); }
  // Runs one statement without parameters (a pragma or maintenance command) on the document's connection.
  int ExecuteStatement(const char* sql);

  // ---- settings ----
  // Named lists of numbers kept beside the layers and the history for whoever works on the document (a
  // plug-in's choices): no action, so no undo entry, and written at once in a transaction of their own. The
  // table is made with the document's identity, or by the first write.
  static constexpr const char* kSettingsTable = "DocumentSetting";
  static const char* const kCreateSettings;
  // The setting that holds the document's identity (four 32-bit words): made with the document, copied with it,
  // never set from outside.
  static constexpr const char* kIdentitySetting = "DocumentIdentity";
  // 0 (also when the setting already holds exactly these values: the file is not touched then), or -1 when the
  // file cannot take it (read-only, a value that is NaN, a failed write: the old values stay). No values removes
  // the setting.
  int SetSetting(const std::string& name, const std::vector<double>& values);
  // 0 with the values, or -1 when the document holds no such setting (or it cannot be read). A value still
  // queued by QueueSetting is the one read.
  int GetSetting(const std::string& name, std::vector<double>& values);
  // A setting that describes the history (what the events hold) is queued with the action under way instead
  // and written by the save thread in the transaction of that action's events: a killed process leaves the two
  // matching. A setting is written either this way or by SetSetting, not both. 0, or -1 (as SetSetting).
  int QueueSetting(const std::string& name, const std::vector<double>& values);
  // A setting that describes the state shown rather than an action (where undo left it, and what its user keeps
  // beside that) is queued ahead of the action still open and written by the save thread with its next batch: a
  // killed process comes back to what was shown. Values equal to those held write nothing. A setting is written
  // this way only. 0, or -1 (as SetSetting).
  int QueueShownSetting(const std::string& name, const std::vector<double>& values);
  // Where the state shown lies when undo left a redo branch: the event index shown and the newest event index
  // then (none: at the newest event). Cutting the redo branch removes it in the same transaction.
  static constexpr const char* kUndoPlaceSetting = "UndoPlace";
  // A change of the state shown made of several settings (where undo left it, and what its user keeps beside
  // that): the shown settings queued from the first Begin to its matching End are held and reach the file
  // together, in one transaction, at that End; the queries see them at once. A killed process finds them all as
  // they were before the change or all as they are after it. Calls nest; the close ends a change left open.
  void BeginShownChange();
  void EndShownChange();

  // ---- identity and state ----
  // The document's identity (32 hex digits), made when the document is and kept in it, not in its path: a
  // recovery file applies only to the document it names. Empty for a document from before identities that
  // was opened for reading, or whose identity could not be written yet (a full disk: it goes in with the first
  // write that succeeds).
  std::string GetIdentity();
  // SQLite's file change counter (header bytes 24 to 27): it moves with every transaction that writes the
  // file, so two reads that give the same number saw the same content. -1 when it cannot be read.
  long long GetChangeCounter();
  // How many rows the committed writes of this connection changed in the document's content: every write but those
  // of the state shown (shown settings, the undo place, the cut of a redo branch, the identity). An undo and a redo
  // back to where the document was saved leave it as it was, though they touch the file. -1 when not open.
  long long GetContentChanges();
  // What the open has to tell the user though the document opened (unsaved work found at its recovery places
  // that could not be added: another document's, or in a damaged file; what it is and where it is now kept);
  // empty when nothing.
  const std::string& GetOpenNotice() const { return m_strOpenNotice; }

  // ---- layer rows ----
  // A row write goes through the save thread like the cells and events of the same action, so that a layer
  // operation reaches the file together with its event. The readers below see rows still queued.
  int UpdateOrCreateLayer(const qv_layer_info* row);
  // -1 when no row has the id.
  int UpdateDeleteLayer(int deleted, int layerID);
  int DeleteLayersInfo();
  int DeleteLayer(int layerID);
  int GetLayerInfo(int layerID, std::vector<qv_layer_info>& rows);
  int GetMaxLayerID();

  // ---- save thread ----
  int SaveCellInfo(const unsigned char* picture, int x, int y, int stroke, int layer);
  int SaveEventInfo(const myeventinfo* event);
  // Actions: once grouping is on, what is queued joins the open action and stays queued (seen by the queries)
  // until SealAction; the save thread writes sealed actions only, each batch of them in one transaction, so a
  // killed process leaves every action in the file whole or not at all. Without grouping every item is sealed
  // as it is queued.
  void SetActionGrouping(bool on);
  void SealAction();
  // Drops what the open action queued (its rows, cells and events).
  void DiscardOpenAction();
  // Cuts the redo branch in one transaction with the layer rows the open action queued (the rows that undo
  // and redo changed): the cells above keptStroke and the events above eventIndex (brush events stay) go.
  // 0, or -1 with nothing changed.
  int CommitRedoCut(int keptStroke, int eventIndex);
  // The same cut with the same rows, written into the copy of the document at file instead: a saved copy holds
  // the state shown while this document keeps its redo branch. 0, or -1 with the reason in error.
  int ApplyRedoCutTo(const char* file, int keptStroke, int eventIndex, std::string* error);
  // Returns 1 once every sealed cell, event and row is in the file; -1 when a write failed and items are still
  // waiting (GetSaveError tells why; the items stay queued and are retried).
  int WaitFinfishSaving();
  bool BeSaved();
  // 0 while writes succeed; the SQLite error of the last failed write otherwise (its message through message).
  int GetSaveError(std::string* message = nullptr);
  // True while the last write failed for want of room (a full disk or quota, no inode left, a file size limit).
  bool SaveFailedForRoom();
  // True while the last write failed because the file may grow no further (a file size limit, EFBIG): room on the
  // disk does not help then.
  bool SaveFailedForFileSize();
  // Called on the save thread after a write failed (SQLite code, message), and with code 0 once a write
  // succeeds again after failures.
  void SetSaveErrorCallback(std::function<void(int, const std::string&)> callback);
  // Writes every sealed item still queued (not yet in this document's file) into the document at file, in one
  // transaction: a copy of this document taken while its writes fail then holds the work shown. 0, or -1 with
  // the reason in error.
  int WritePendingInto(const char* file, std::string* error);
  // Cells and events handed to SQLite so far (for progress and tests).
  long long GetSavedCount();
  // Items copied from the queues into the save thread's batches so far: each one once, however often its write is
  // retried (for tests).
  long long GetTakenCount();

  // ---- work not written ----
  // While writes fail the work not written lives in memory only. Once it holds this many bytes the document
  // takes no new work that would add to it (TakesNewWork); its owner tells the user and stops making any.
  static constexpr size_t kDefaultUnwrittenBound = size_t(256) << 20;
  void SetUnwrittenBound(size_t bytes);
  size_t GetUnwrittenBound();
  // The bytes of work queued and not in the file yet (pictures, events, rows), counted as they are queued.
  size_t GetUnwrittenBytes();
  // False while writes fail and the work not written has reached its bound.
  bool TakesNewWork();
  // What the work not written holds, for telling the user what is not kept: a photo or layer brought in (with
  // whatever followed it), else marks (strokes), else other changes (kNone when nothing waits).
  enum class UnwrittenKind { kNone, kMarks, kLayers, kChanges };
  UnwrittenKind GetUnwrittenKind();

  // ---- cell history and stroke queries ----
  // Results of the cell reads: a read that failed (a lock held too long, a damaged page) is never "no cell",
  // so that nobody paints over a picture that could not be read.
  static constexpr int kCellFound = 0;
  static constexpr int kNoCell = -1;
  static constexpr int kReadFailed = -2;
  int GetCellInfo(unsigned char* picture, int x, int y, int stroke, int layer, int* foundStroke);
  int GetCellInfoDirect(unsigned char* picture, int x, int y, int stroke);
  int GetMaxStrokesInfo(int stroke, CELL_STROKE_MAP& map, int layer);
  int GetStrokesInfoFrom(int oldStroke, const CELL_STROKE_MAP* oldMap, int newStroke, CELL_STROKE_MAP* result,
                         int layer);
  // What GetStrokesInfoFrom changes in oldMap: each cell whose newest stroke differs at newStroke, with that
  // stroke, or -1 when the cell has none. Reads only the strokes in between.
  int GetStrokesChangedFrom(int oldStroke, const CELL_STROKE_MAP& oldMap, int newStroke, CELL_STROKE_MAP* changes,
                            int layer);
  // Pictures are 16,384-byte blocks allocated with new[]; the caller frees them with delete[].
  int GetStrokeInfo(int stroke, bool withPictures, std::map<STROKE_POS, void*, stroke_cmp>& map);
  // The cell span (inclusive cell indices) of the layer's cells up to the stroke; zeros when there are none,
  // which any (when given) tells apart from a single cell at the origin.
  int GetBoundRect(int& left, int& top, int& right, int& bottom, int layer, int stroke, bool* any = nullptr);
  int GetStrokeBoundRect(int stroke, int& left, int& top, int& right, int& bottom);
  int GetMaxStroke(int layer);
  int GetMinStroke(int layer);
  int GetStrokeLayerID(int stroke);
  int GetLastStroke(int stroke, int layer);
  int GetNextStroke(int stroke, int layer);
  int DeleteAboveStrokes(int stroke);
  int DeleteBelowStrokes(int stroke, int layer);
  int CopyLayer(int fromLayer, int toLayer);
  int PasteImageDataToLayer(int x, int y, int layer, const unsigned char* image, int width, int height, int stroke);

  // Cell stream: the pictures of every layer at a stroke inside a rectangle of cells (both ends included),
  // read a few at a time. Begin gives null when the query cannot be prepared.
  void* BeginGetCellsInfo(int stroke, DW_RECT cells);
  // Appends up to limit cells under itemsMutex: the number appended, or -1 once cancel is set.
  int GetNextCellsInfo(void* stream, std::vector<CELL_ITEM>& items, int limit, std::mutex* itemsMutex,
                       const std::atomic<bool>* cancel);
  int EndGetCellsInfo(void* stream);

  // ---- event log ----
  int DeleteAboveEvents(int index);
  int DeleteAboveAllEvents(int index);
  int AlterEventsStrokeID(int stroke);
  int DeleteAndAlterEvents(int n);
  int DeleteBelowEvents(int stroke);
  int GetLastEventInfo(myeventinfo* event, int index, bool skipStrokePoints);
  int GetNextEventInfo(myeventinfo* event, int index, bool skipStrokePoints);
  int GetMaxEventIndex();
  // The highest stroke id any event carries (0 for none, -1 when the log cannot be read).
  int GetMaxEventStroke();
  // The newest event whose class is none of these (0 for none, -1 when the log cannot be read).
  int GetNewestEventNotOf(const std::vector<int>& classes);
  int GetEventClassFromEventIndex(int index);
  int GetStrokeFromEventIndex(int index);
  int GetMaxStrokeClassFromEventIndex(int index);
  int GetMaxEventIndexStroke(int stroke);
  // The newest event of the class (of the layer and the stroke; -1 for any), sealed events still queued included:
  // 0 with the record filled, -1 when there is none, -2 when the file cannot be read.
  int GetMaxEventFromClass(myeventinfo* event, int eventClass, int layer, int stroke);
  int GetAllSetBackgroundEvents(std::vector<myeventinfo>& events);
  int TEXT_GetText(std::string& text, int layer, int stroke);
  int TEXT_GetFontInfo(std::string& font, int& size, int& second, int layer, int stroke);
  int TEXT_GetFormat(DRAWING_TEXT_FORMAT* format, int layer, int stroke);

  // ---- serial strings (always in the "C" number format, whatever the process locale) ----
  static std::string SerialStringDrawingTextFormat(const DRAWING_TEXT_FORMAT* format);
  // 0, or -1 (format untouched) for a malformed string.
  static int DecodeStringToDrawingTextFormat(const std::string& text, DRAWING_TEXT_FORMAT* format);
  // An empty string when a parameter cannot be stored.
  static std::string SerialStringAlgorithms(const std::vector<_structAlgorithmItem>& items);
  // 0 with the filters appended, or -1 (nothing appended) when the string does not match the catalogue.
  static int DecodeStringToAlgorithms(const std::string& text, std::vector<_structAlgorithmItem>& items);

 private:
  struct PendingCell {
    int layer;
    unsigned generation;
    std::shared_ptr<unsigned char[]> picture;
    bool open;  // part of the action still open
    bool listed = false;  // in m_vecSealedCellKeys, for the save thread to take
  };
  // What one transaction writes.
  struct Batch {
    std::vector<qv_layer_info> rows;
    std::vector<STROKE_POS> keys;
    std::vector<PendingCell> cells;
    std::vector<myeventinfo> events;
    std::vector<std::pair<std::string, std::vector<double>>> settings;
    size_t Size() const { return rows.size() + keys.size() + events.size() + settings.size(); }
  };

  int OpenLocked(const char* path, int cacheSize);
  // True when the connection's last failure (or the failure code given, when the connection has run a
  // statement since, a rollback) was a write that found no room.
  static bool WantsRoom(sqlite3* db, int code = -1);
  // True when that failure was a file that may grow no further (EFBIG).
  static bool HitFileSizeLimit(sqlite3* db, int code = -1);
  // Queues a setting with the open action, or (shown) sealed, ahead of it, unless it holds those values already.
  int EnqueueSetting(const std::string& name, const std::vector<double>& values, bool shown);
  // With m_mutexData held: the shown settings an open shown change holds go to the save thread, sealed.
  void ReleaseHeldShownSettings();
  // Refuses triggers, views and other objects the program never creates, and stroke ids it cannot step through.
  int CheckForeignContent();
  int ApplyRecoveryFile();
  // Replaces the rows of a setting (none for no values), inside the caller's transaction; false on a failure.
  static bool WriteSettingRows(sqlite3* db, const std::string& name, const std::vector<double>& values);
  // After the open's schema transaction: reads the identity, or gives a writable document without one a new
  // one; when that cannot be written the document still opens and the words wait for the next write.
  int ReadOrMakeIdentity();
  // With m_mutexData held: the statements that write the waiting identity (none when nothing waits), and the
  // note that they reached the file.
  std::vector<std::string> PendingIdentityStatements() const;
  void IdentityWritten();
  // The identity's text for four words, or "" when they are not four 32-bit whole numbers.
  static std::string IdentityText(const std::vector<double>& words);
  // True when the recovery file open in db as schema names this document, as it was when the file was
  // written, as its owner.
  bool OwnsRecoveryFile(sqlite3* db, const char* schema);
  // Why a recovery file is not applied but kept aside.
  enum class AsideReason { kOtherDocument, kDamaged, kNotOurs, kOtherLayout };
  // What a recovery file (open in db as schema) holds: work, nothing (it may go quietly), objects this program
  // never makes, pages that cannot be read, or work in tables that lack a table or a column the copy needs
  // (which one, in why).
  enum class RecoveryContent { kWork, kEmpty, kForeign, kDamaged, kOtherLayout };
  static RecoveryContent ReadRecoveryContent(sqlite3* db, const std::string& schema, std::string* why = nullptr);
  // 1 (which column, in why) when a table of the recovery file open in db as schema holds a value of another kind
  // or range than the program writes there; 0 when none does; -1 when the file cannot be read.
  static int StrayRecoveryValue(sqlite3* db, const std::string& schema, std::string* why);
  // 1 (why, in why) when the document holds stroke numbers or cells the program cannot step through or address,
  // which an open refuses; 0 when not; -1 when it cannot be read.
  int RefusedNumbers(std::string* why);
  // Why a recovery file that is not applied is put aside, from what it holds (work: another document's).
  static AsideReason AsideReasonFor(RecoveryContent content);
  // Renames a recovery file that cannot be applied out of the document's way, keeps only the newest few such
  // files of the place, and tells the user in the notice what the file holds and what can be done with it.
  // False when it could not be moved (it is left in place, unapplied).
  bool PutRecoveryFileAside(const std::string& place, AsideReason reason, const std::string& detail);
  // Removes a recovery file and its journal.
  static void RemoveRecoveryFile(const std::string& place);
  // 1 when the cell table of the attached database `schema` (a name of ours) holds a cell whose position is not
  // an int within kMinCellIndex .. kMaxCellIndex, 0 when not, -1 when it cannot be read.
  int HasFarCells(const char* schema);
  // Once the save thread has stopped: writes what is still queued into a recovery file. Its path, or "" (with
  // the reason in error) when none could be written.
  std::string WriteRecoveryFile(std::string* error);
  // Writes rows, cells and events into an open connection inside one transaction (the document or a recovery
  // file); extra statements without parameters run first. The rows the settings named in shown changed are added
  // to *shownChanges (when both are given).
  static bool WriteRows(sqlite3* db, const Batch& batch, int* errorCode, std::string* errorMessage,
                        const std::vector<std::string>& first = {}, const std::set<std::string>* shown = nullptr,
                        long long* shownChanges = nullptr);
  static bool WriteLayerRow(sqlite3* db, const qv_layer_info& row);
  // The stored row of a layer, deleted or not, with the rows still queued laid over the file's: 0, -1 none.
  int GetLayerRow(int layerID, qv_layer_info* row);
  int QueueLayerRow(const qv_layer_info& row);
  bool HasSealedWork() const;
  static std::vector<std::string> RedoCutStatements(int keptStroke, int eventIndex);
  // A snapshot of the cells still queued (stroke, position, layer), for the queries that answer from the queue.
  std::vector<std::pair<STROKE_POS, int>> PendingCellKeys();
  int PrepareSchema(int* version);
  int ReadVersion(int* version);
  // 1 when the table exists, 0 when it does not, -1 when the file cannot be read.
  int FindTable(const char* table);
  bool ExecChecked(const char* sql);
  int UpgradeVersion1();
  void CloseFile();
  void StartSaveThread();
  void StopSaveThread();
  void SaveInThread();
  // What the save thread has taken of the lists into its batch: a failed write is retried with the same batch,
  // to which only what was sealed since is added (the lists are never copied again while the disk is full).
  struct Taken {
    size_t events = 0, rows = 0, settings = 0;
    std::list<myeventinfo>::iterator lastEvent;
    std::list<qv_layer_info>::iterator lastRow;
    std::list<std::pair<std::string, std::vector<double>>>::iterator lastSetting;
  };
  // With m_mutexData held: adds to the batch what was sealed since the thread last took.
  void TakeSealedWork(Batch& batch, Taken& taken);
  // With m_mutexData held: a sealed cell is listed for the save thread once.
  void ListSealedCell(const STROKE_POS& key, PendingCell& cell);
  size_t UnwrittenBytesLocked() const;
  // *noRoom (when given): a failed write found no room; *sizeLimit: the file may grow no further.
  // content: the batch changes what the document holds, not only the state shown (see GetContentChanges).
  bool WriteBatch(const Batch& batch, int* errorCode, std::string* errorMessage,
                  const std::vector<std::string>& first = {}, bool* noRoom = nullptr, bool content = true,
                  bool* sizeLimit = nullptr);
  // With m_mutexData held: whether one of the settings is not one of the state shown.
  bool HoldsContentSetting(const std::vector<std::pair<std::string, std::vector<double>>>& settings) const;
  bool PendingCellAtOrBelow(int x, int y, int stroke, int layer, unsigned char* picture, int* foundStroke);
  bool PendingCellExact(int x, int y, int stroke, unsigned char* picture);
  // Sets the parameters of a prepared statement.
  using SqlBinder = std::function<void(CSqlStatement&)>;
  // The one reader of event rows: the events selected by `where` (after the fifteen columns), in the order the
  // statement gives them, appended to `events`; `limit` caps how many are read (0: all). 0, or -1 when the
  // statement cannot be prepared or a step fails (the rows read before stay appended).
  int ReadEvents(const char* where, const SqlBinder& bind, size_t limit, std::vector<myeventinfo>& events);
  // The first selected event: 0 with the record filled, -1 when there is none (record unchanged), -2 when the
  // statement fails.
  int ReadEvent(const char* where, const SqlBinder& bind, myeventinfo* event);
  // A step through the log for undo, redo and replay: the event `where` finds, with the index bound first and, when
  // skipping, the stroke-point class second. The record's EventIndex afterwards, or -1 when the statement fails.
  int StepToEvent(myeventinfo* event, const char* where, int index, bool skipStrokePoints);
  int QueryInt(const char* sql, const int* args, int argCount, int whenNull, int onError);
  // Runs a statement that returns no rows, with int parameters: 0, or -1 when it fails.
  int RunStatement(const char* sql, const int* args, int argCount);

  sqlite3* m_pDB = nullptr;
  std::string m_strFileName;
  std::string m_strOpenError;
  std::string m_strCloseError;
  std::string m_strOpenNotice;
  // Written under m_mutexData once the save thread runs (it writes a waiting identity with its first batch).
  std::string m_strIdentity;
  std::vector<double> m_vecPendingIdentity;
  // The change counter a recovery file's owner must show: read when the open first read the file, before it
  // wrote anything; and at the close, for the recovery file it writes.
  long long m_nOwnerCounter = -1;
  bool m_bReadOnly = false;
  bool m_bOpenNoRoom = false;
  int m_nOpenedVersion = -1;

  // Every use of the connection holds this lock, so that the save thread's transactions never take in a
  // statement of another thread. Recursive: compound operations call simpler ones.
  std::recursive_mutex m_mutexConnection;
  // Rows changed by writes that leave the content as it was, and by writes that failed (rolled back); guarded by
  // m_mutexConnection.
  long long m_nQuietChanges = 0;

  // Save thread: both queues and the counters are guarded by m_mutexData. An item stays in its queue until
  // it is in the file, so the queries see it and a wait covers the write under way.
  std::thread m_saveThread;
  std::mutex m_mutexData;
  std::condition_variable m_condWork;  // the save thread waits here for work or the exit signal
  std::condition_variable m_condIdle;  // WaitFinfishSaving waits here
  bool m_bExit = false;
  bool m_bRunning = false;
  std::map<STROKE_POS, PendingCell, stroke_cmp> m_mapPendingCells;
  // The cells of the open action, and the cells sealed since the save thread last took: a seal and a take look
  // at these, not at the whole queue.
  std::vector<STROKE_POS> m_vecOpenCellKeys;
  std::vector<STROKE_POS> m_vecSealedCellKeys;
  // The same pending cells by (x, y, stroke), for the history look-up of one position.
  std::set<std::tuple<int, int, int>> m_setPendingByPos;
  std::list<myeventinfo> m_listPendingEvents;
  // Layer rows in the order they were queued (a later row of a layer replaces an earlier one).
  std::list<qv_layer_info> m_listPendingRows;
  // The names of the settings queued as the state shown (QueueShownSetting), the undo place among them.
  std::set<std::string> m_setShownSettings{kUndoPlaceSetting};
  // Settings queued with the actions (QueueSetting), in order.
  std::list<std::pair<std::string, std::vector<double>>> m_listPendingSettings;
  // Shown settings held by the open shown change (one entry a name), and how deeply such changes are nested.
  std::list<std::pair<std::string, std::vector<double>>> m_listHeldShown;
  int m_nShownChanges = 0;
  // How many items of each queue belong to the open action (the newest cells, events and rows).
  bool m_bGrouping = false;
  size_t m_nOpenCells = 0;
  size_t m_nOpenEvents = 0;
  size_t m_nOpenRows = 0;
  size_t m_nOpenSettings = 0;
  int m_nInFlight = 0;
  int m_nSaveError = 0;
  bool m_bSaveNoRoom = false;
  bool m_bSaveSizeLimit = false;
  std::string m_strSaveError;
  long long m_nSaved = 0;
  long long m_nTaken = 0;
  size_t m_nUnwrittenBound = kDefaultUnwrittenBound;
  std::function<void(int, const std::string&)> m_saveErrorCallback;
};
