#include "document/Database.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "document/SqlStatement.h"
#include "kits/appkit/Folders.h"
#include "kits/fileio/AsideFiles.h"
#include "kits/fileio/FreeRoom.h"
#include "kits/fileio/RegularFile.h"

namespace {

const char* const kCreateStatements[] = {
    "CREATE TABLE IF NOT EXISTS Layer(layerID INTEGER, layerType INTEGER, dOrder Double,bVisible INTEGER,"
    "nOffsetX INTEGER,nOffsetY INTEGER,nAlpha INTEGER,nMethod INTEGER,bActive INTEGER,bDelete INTEGER,"
    "nLeft INTEGER,nTop INTEGER,nWidth INTEGER,nHeight INTEGER, PRIMARY KEY(layerID));",
    "CREATE TABLE IF NOT EXISTS StrokesDataInfo(StrokeID INTEGER,posX INTEGER,posY INTEGER,layerID INTEGER,"
    "getData BLOB,PRIMARY KEY(StrokeID,posX,posY));",
    "CREATE index IF NOT EXISTS StrokesDataInfoIndex1 on StrokesDataInfo(StrokeID);",
    "CREATE index IF NOT EXISTS StrokesDataInfoIndex2 on StrokesDataInfo(layerID);",
    "CREATE index IF NOT EXISTS StrokesDataInfoIndex3 on StrokesDataInfo(posX,posY,layerID);",
    "CREATE TABLE IF NOT EXISTS EventDataInfo(EventIndex INTEGER,Time Double,EventClass INTEGER,"
    "StrokeID INTEGER ,FileName VARCHAR, Para1 Double, Para2 Double, Para3 Double,Para4 Double,Para5 Double,"
    "Para6 Double,Para7 Double,Para8 Double,Para9 Double, FileNameFrom VARCHAR, PRIMARY KEY(EventIndex));",
};

// Columns every document must have once opened; a table lacking one is not ours.
struct RequiredColumns {
  const char* table;
  std::vector<const char*> columns;
};
const RequiredColumns kRequiredColumns[] = {
    {"Layer",
     {"layerID", "layerType", "dOrder", "bVisible", "nOffsetX", "nOffsetY", "nAlpha", "nMethod", "bActive",
      "bDelete", "nLeft", "nTop", "nWidth", "nHeight"}},
    {"StrokesDataInfo", {"StrokeID", "posX", "posY", "layerID", "getData"}},
    {"EventDataInfo",
     {"EventIndex", "Time", "EventClass", "StrokeID", "FileName", "Para1", "Para2", "Para3", "Para4", "Para5",
      "Para6", "Para7", "Para8", "Para9", "FileNameFrom"}},
};

const char* const kLayerColumns =
    "SELECT layerID , layerType, dOrder ,bVisible ,nOffsetX ,nOffsetY ,nAlpha ,nMethod, bActive, bDelete, nLeft, "
    "nTop, nWidth, nHeight FROM Layer ";

// How long a statement waits for another connection's lock before it fails (and reports the failure).
constexpr int kBusyTimeoutMs = 5000;

// The schema objects the program creates (SQLite adds an automatic index for each table's primary key). A
// document is outside input: a trigger or a view in it would run its own SQL inside our statements.
bool IsOwnSchemaObject(const std::string& type, const std::string& name, const std::string& table,
                       const std::string& sql) {
  const bool ownTable = table == "Layer" || table == "StrokesDataInfo" || table == "EventDataInfo" ||
                        table == CDatabase::kSettingsTable;
  if (type == "table") {
    if (name.rfind("sqlite_", 0) == 0) return true;  // SQLite's own tables (statistics, sequences)
    return ownTable && name == table && sql.rfind("CREATE TABLE", 0) == 0;
  }
  if (type == "index") {
    if (!ownTable) return false;
    if (name.rfind("sqlite_autoindex_" + table + "_", 0) == 0) return true;
    return (name == "StrokesDataInfoIndex1" || name == "StrokesDataInfoIndex2" || name == "StrokesDataInfoIndex3") &&
           table == "StrokesDataInfo";
  }
  return false;
}

// SQLite's threading mode is chosen once per process, before any connection exists. When another part of the
// process initialised SQLite first, the configuration call is refused; each connection is then opened with
// its own full mutex, which gives the same serialized use.
void ConfigureSqliteOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_config(SQLITE_CONFIG_SERIALIZED);
    sqlite3_initialize();
  });
}

}  // namespace

// True when the connection's last failure was a write that found no room: a full disk or quota, a file that may
// grow no further, or a file (the journal, say) that could not be made because no byte or inode was left.
bool CDatabase::WantsRoom(sqlite3* db, int code) {
  const int rc = code < 0 ? sqlite3_extended_errcode(db) : code;
  if ((rc & 0xff) == SQLITE_FULL) return true;
  if ((rc & 0xff) != SQLITE_IOERR && (rc & 0xff) != SQLITE_CANTOPEN) return false;
  // SQLite calls a write that failed outright (a quota, a file size limit) an I/O error; the file keeps the
  // reason where the connection's own errno may already be gone.
  int fileError = 0;
  sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &fileError);
  for (const int error : {sqlite3_system_errno(db), fileError}) {
    if (error == ENOSPC || error == EDQUOT || error == EFBIG) return true;
  }
  // A file that could not be made for want of an inode leaves no such errno: the file system tells.
  const char* file = sqlite3_db_filename(db, "main");
  return file && *file && fileio::hasNoRoomAt(file);
}

bool CDatabase::HitFileSizeLimit(sqlite3* db, int code) {
  const int rc = code < 0 ? sqlite3_extended_errcode(db) : code;
  if ((rc & 0xff) != SQLITE_IOERR && (rc & 0xff) != SQLITE_FULL) return false;
  int fileError = 0;
  sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &fileError);
  return sqlite3_system_errno(db) == EFBIG || fileError == EFBIG;
}

namespace {

// True when a statement failed on what it was given (a value of another kind, a key taken twice), which
// trying again will not change.
bool IsContentFault(sqlite3* db) {
  const int rc = sqlite3_errcode(db);
  return rc == SQLITE_MISMATCH || rc == SQLITE_CONSTRAINT || rc == SQLITE_TOOBIG;
}

}  // namespace

CDatabase::CDatabase(const char* path, int cacheSize) { OpenDB(path, cacheSize); }

CDatabase::~CDatabase() { CloseDB(); }

int CDatabase::OpenDB(const char* path, int cacheSize) {
  // Reopening: everything queued goes into the old file first.
  CloseDB();
  m_strOpenError.clear();
  m_strOpenNotice.clear();
  m_strIdentity.clear();
  m_vecPendingIdentity.clear();
  m_nOwnerCounter = -1;
  m_nOpenedVersion = -1;
  m_bReadOnly = false;
  m_bOpenNoRoom = false;
  int rc = OpenLocked(path, cacheSize);
  if (rc != 0) {
    std::printf("cannot open the document %s: %s\n", path ? path : "(null)", m_strOpenError.c_str());
    CloseFile();
    return -1;
  }
  StartSaveThread();
  return 0;
}

int CDatabase::OpenLocked(const char* path, int cacheSize) {
  if (!path || !*path) {
    m_strOpenError = "no file name";
    return -1;
  }
  ConfigureSqliteOnce();
  if (!sqlite3_threadsafe()) {
    m_strOpenError = "SQLite was built without thread safety";
    return -1;
  }
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  m_strFileName = path;
  // A new document is created; an existing path must be a regular file (a named pipe would block SQLite).
  if (::access(path, F_OK) == 0 && !fileio::isRegularFile(path)) {
    m_strOpenError = "not a regular file";
    return -1;
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    m_strOpenError = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // A new file that could not be made on a disk without a byte or an inode left.
    m_bOpenNoRoom = (rc & 0xff) == SQLITE_CANTOPEN && fileio::hasNoRoomAt(path);
    sqlite3_close(db);
    return -1;
  }
  m_pDB = db;
  sqlite3_busy_timeout(m_pDB, kBusyTimeoutMs);
  // A full sync at every commit with the rollback journal: a system crash or a power cut can then lose at most
  // the batch being written, never the file. The cache size is our own number, not outside input; pragmas
  // take no bound parameters.
  if (!ExecChecked("PRAGMA trusted_schema = OFF") || !ExecChecked("PRAGMA synchronous = FULL") ||
      !ExecChecked(("PRAGMA cache_size = " + std::to_string(cacheSize)).c_str())) {
    return -1;
  }
  if (CheckForeignContent() != 0) return -1;
  // Read before the open writes anything: a recovery file applies only to the content it was written after.
  m_nOwnerCounter = GetChangeCounter();
  // A file we may not write (or whose folder cannot take the journal) opens for reading and says so.
  const std::filesystem::path file(path);
  const std::string folder = file.has_parent_path() ? file.parent_path().string() : std::string(".");
  m_bReadOnly =
      sqlite3_db_readonly(m_pDB, "main") == 1 || ::access(path, W_OK) != 0 || ::access(folder.c_str(), W_OK) != 0;
  // The saved-state stamp (the change counter in the header, the size) and the one-file copies of Save and Open
  // rest on the rollback journal: in WAL mode committed work sits in a -wal file the header does not count. A
  // document set to WAL by another tool is brought back (its -wal folded into the file) when it may be written.
  if (!m_bReadOnly) {
    CSqlStatement mode(m_pDB, "PRAGMA journal_mode = DELETE");
    const int step = mode.Step();
    if (step != SQLITE_ROW || mode.ColumnText(0) != std::string("delete")) {
      if (step != SQLITE_ROW) m_bOpenNoRoom = WantsRoom(m_pDB);
      m_strOpenError = std::string("cannot use the rollback journal: ") +
                       (step == SQLITE_ROW ? "the file stays in " + std::string(mode.ColumnText(0)) + " mode"
                                           : std::string(sqlite3_errmsg(m_pDB)));
      return -1;
    }
  }
  // The version check, the creation and the upgrade are one transaction: a file that fails half-way is left
  // as it was.
  if (!ExecChecked("BEGIN;")) return -1;
  int version = 0;
  if (PrepareSchema(&version) != 0) {
    sqlite3_exec(m_pDB, "ROLLBACK;", nullptr, nullptr, nullptr);
    return -1;
  }
  if (!ExecChecked("COMMIT;")) {
    sqlite3_exec(m_pDB, "ROLLBACK;", nullptr, nullptr, nullptr);
    return -1;
  }
  m_nOpenedVersion = version;
  if (ReadOrMakeIdentity() != 0) return -1;
  return ApplyRecoveryFile();
}

int CDatabase::CheckForeignContent() {
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  CSqlStatement stmt(m_pDB, "SELECT type, name, tbl_name, sql FROM sqlite_master");
  int rc;
  while ((rc = stmt.Step()) == SQLITE_ROW) {
    const std::string type = stmt.ColumnText(0);
    const std::string name = stmt.ColumnText(1);
    if (!IsOwnSchemaObject(type, name, stmt.ColumnText(2), stmt.ColumnText(3))) {
      m_strOpenError =
          "not a paint document: it holds the " + type + " \"" + name + "\", which this program never creates";
      return -1;
    }
  }
  if (rc != SQLITE_DONE) {
    m_strOpenError = std::string("not a readable document: ") + sqlite3_errmsg(m_pDB);
    return -1;
  }
  return 0;
}

bool CDatabase::ExecChecked(const char* sql) {
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  char* message = nullptr;
  int rc = sqlite3_exec(m_pDB, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    m_bOpenNoRoom = m_bOpenNoRoom || WantsRoom(m_pDB);
    m_strOpenError = std::string(message ? message : sqlite3_errstr(rc)) + " (in: " + sql + ")";
    sqlite3_free(message);
    return false;
  }
  return true;
}

int CDatabase::ExecuteStatement(const char* sql) {
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  if (!m_pDB) return -1;
  return sqlite3_exec(m_pDB, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : -1;
}

int CDatabase::PrepareSchema(int* version) {
  if (ReadVersion(version) != 0) return -1;
  for (const char* sql : kCreateStatements) {
    if (!ExecChecked(sql)) {
      if (sql == kCreateStatements[0]) std::printf("Error1:%s\n", sqlite3_errmsg(m_pDB));
      return -1;
    }
  }
  for (const RequiredColumns& required : kRequiredColumns) {
    for (const char* column : required.columns) {
      if (!ColumnExisted(required.table, column)) {
        m_strOpenError = std::string("not a paint document: table ") + required.table + " has no column " + column;
        return -1;
      }
    }
  }
  const int refused = RefusedNumbers(&m_strOpenError);
  if (refused != 0) {
    m_strOpenError = refused < 0 ? std::string("not a readable document: ") + sqlite3_errmsg(m_pDB)
                                 : "not a paint document: " + m_strOpenError;
    return -1;
  }
  if (*version == 1 && UpgradeVersion1() != 0) {
    if (m_strOpenError.empty()) m_strOpenError = std::string("upgrade failed: ") + sqlite3_errmsg(m_pDB);
    return -1;
  }
  return 0;
}

int CDatabase::RefusedNumbers(std::string* why) {
  // Stroke ids and event indexes are stepped by one and compared with neighbours; a file whose numbers leave
  // the range the program can step through is refused rather than overflowing later.
  const char* const ranges[] = {
      "SELECT COUNT(*) FROM main.StrokesDataInfo WHERE StrokeID = (SELECT MIN(StrokeID) FROM main.StrokesDataInfo) "
      "AND (StrokeID < 0 OR typeof(StrokeID) <> 'integer')",
      "SELECT COUNT(*) FROM main.StrokesDataInfo WHERE StrokeID = (SELECT MAX(StrokeID) FROM main.StrokesDataInfo) "
      "AND (StrokeID > ? OR typeof(StrokeID) <> 'integer')",
      "SELECT COUNT(*) FROM main.EventDataInfo WHERE StrokeID < 0 OR StrokeID > ? OR EventIndex < 0 OR "
      "EventIndex > ?",
  };
  for (const char* sql : ranges) {
    const int limits[] = {kMaxStrokeID, kMaxStrokeID};
    const int outside = QueryInt(sql, limits, sql == ranges[0] ? 0 : (sql == ranges[1] ? 1 : 2), 0, -1);
    if (outside != 0) {
      if (outside > 0) *why = "its stroke numbers are out of range";
      return outside < 0 ? -1 : 1;
    }
  }
  const int far = HasFarCells("main");
  if (far > 0) *why = "it holds cells outside the area the canvas can address";
  return far;
}

int CDatabase::HasFarCells(const char* schema) {
  // Every rectangle worked out around the cells (bounds, refresh, export) is int arithmetic on their pixels.
  // The positions are read from the covering index on (posX, posY, layerID), not from the cell rows.
  const std::string sql = std::string("SELECT EXISTS (SELECT 1 FROM ") + schema +
                          ".StrokesDataInfo WHERE typeof(posX) <> 'integer' OR typeof(posY) <> 'integer' OR posX "
                          "NOT BETWEEN ?1 AND ?2 OR posY NOT BETWEEN ?1 AND ?2)";
  const int limits[] = {kMinCellIndex, kMaxCellIndex};
  return QueryInt(sql.c_str(), limits, 2, 0, -1);
}

int CDatabase::FindTable(const char* table) {
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  CSqlStatement stmt(m_pDB, "SELECT name FROM sqlite_master WHERE type='table' AND name=?;");
  stmt.BindText(1, table);
  int rc = stmt.Step();
  if (rc == SQLITE_ROW) return 1;
  return rc == SQLITE_DONE ? 0 : -1;
}

bool CDatabase::ColumnExisted(const std::string& table, const std::string& column) {
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  CSqlStatement stmt(m_pDB, "SELECT name FROM pragma_table_info(?)");
  stmt.BindText(1, table);
  while (stmt.Step() == SQLITE_ROW) {
    if (stmt.ColumnText(0) == column) return true;
  }
  return false;
}

int CDatabase::ReadVersion(int* version) {
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  // The first reads of the file: a foreign or damaged file shows here.
  const int cells = FindTable("StrokesDataInfo");
  const int layers = cells == 1 ? FindTable("Layer") : 0;
  if (cells < 0 || layers < 0) {
    m_strOpenError = std::string("not a readable document: ") + sqlite3_errmsg(m_pDB);
    return -1;
  }
  if (cells == 0) {
    *version = 0;
    return 0;
  }
  const bool hasLayer = layers == 1;
  if (hasLayer) {
    *version = 2;
  } else {
    *version = 1;
    if (!ColumnExisted("StrokesDataInfo", "layerID") &&
        !ExecChecked("ALTER TABLE StrokesDataInfo ADD COLUMN layerID INTEGER default 1;")) {
      return -1;
    }
  }
  // Only tables that exist are altered; a missing one is created whole afterwards.
  if (FindTable("EventDataInfo") == 1) {
    if (!ColumnExisted("EventDataInfo", "Para7") &&
        (!ExecChecked("ALTER TABLE EventDataInfo ADD COLUMN Para7 Double default 0.0;") ||
         (!ColumnExisted("EventDataInfo", "Para8") &&
          !ExecChecked("ALTER TABLE EventDataInfo ADD COLUMN Para8 Double default 0.0;")))) {
      return -1;
    }
    if (!ColumnExisted("EventDataInfo", "Para9") &&
        !ExecChecked("ALTER TABLE EventDataInfo ADD COLUMN Para9 Double default 0.0;")) {
      return -1;
    }
    if (!ColumnExisted("EventDataInfo", "FileNameFrom") &&
        !ExecChecked("ALTER TABLE EventDataInfo ADD COLUMN FileNameFrom VARCHAR")) {
      return -1;
    }
  }
  if (hasLayer) {
    if (!ColumnExisted("Layer", "layerType") &&
        !ExecChecked("ALTER TABLE Layer ADD COLUMN layerType INTEGER default 0;")) {
      return -1;
    }
    if (!ColumnExisted("Layer", "nWidth")) {
      const char* const alters[] = {"ALTER TABLE Layer ADD COLUMN nWidth INTEGER default 0;",
                                    "ALTER TABLE Layer ADD COLUMN nHeight INTEGER default 0;",
                                    "ALTER TABLE Layer ADD COLUMN nLeft INTEGER default 0;",
                                    "ALTER TABLE Layer ADD COLUMN nTop INTEGER default 0;"};
      const char* const names[] = {"nWidth", "nHeight", "nLeft", "nTop"};
      for (int i = 0; i < 4; ++i) {
        if (!ColumnExisted("Layer", names[i]) && !ExecChecked(alters[i])) return -1;
      }
    }
  }
  return 0;
}

int CDatabase::UpgradeVersion1() {
  // The cells of a file from before layers existed all belong to one layer: a paint layer.
  if (!ExecChecked("INSERT OR REPLACE INTO Layer(layerID, layerType, dOrder,bVisible,nOffsetX,nOffsetY,nAlpha,"
                   "nMethod,bActive,bDelete,nLeft,nTop,nWidth,nHeight) VALUES(1,0, 1.0,1,0,0,255, 0, 1, 0, 0, 0, "
                   "0, 0);")) {
    return -1;
  }
  int maxStroke = GetMaxStroke(-1);
  if (maxStroke < 0) return -1;
  if (DeleteBelowStrokes(maxStroke, -1) != 0) return -1;
  if (DeleteBelowEvents(maxStroke + 1) != 0) return -1;
  return 0;
}

// ---- recovery file ----
// Items the save thread could not write by the time the document closed (a full disk, a read-only file) are
// kept in a small SQLite file with the document's own cell and event tables, and its owner: the document's
// identity and its change counter at the close. The next open of that document, as it was then, copies them in
// and removes the file; a document that cannot take them refuses to open rather than letting later strokes
// reuse their stroke ids. The file is found by the document's path, which another document may take over (a
// new one made there, another renamed onto it): a file that does not name the document opened, that names no
// owner (an older program's), that is damaged, or whose tables or values are not of the kinds the program writes
// is never applied but renamed aside (the newest few are kept), and the open tells the user what it holds and
// where it went; the document opens with its own work. A file that holds no items goes quietly.

namespace {
constexpr const char* kRecoveryOwner = "RecoveryOwner";
constexpr const char* kKeptMarker = ".kept-";
}  // namespace

std::string CDatabase::RecoveryPathBeside(const std::string& document) { return document + ".recovery"; }

std::string CDatabase::RecoveryPathInCaches(const std::string& document) {
  std::error_code ec;
  std::string key = std::filesystem::weakly_canonical(std::filesystem::absolute(document, ec), ec).string();
  if (key.empty()) key = document;
  // FNV-1a of the document's full path names its recovery file.
  unsigned long long hash = 1469598103934665603ull;
  for (unsigned char c : key) hash = (hash ^ c) * 1099511628211ull;
  char name[40];
  std::snprintf(name, sizeof name, "%016llx.qvdb.recovery", hash);
  const std::string caches = appkit::cachesDirectory();
  return caches.empty() ? std::string() : caches + "/recovery/" + name;
}

bool CDatabase::OwnsRecoveryFile(sqlite3* db, const char* schema) {
  if (m_strIdentity.empty() || m_nOwnerCounter < 0) return false;
  const std::string sql = std::string("SELECT value FROM ") + schema +
                          ".DocumentSetting WHERE name = ? AND typeof(value) IN ('integer', 'real') ORDER BY position";
  CSqlStatement stmt(db, sql.c_str());
  if (!stmt.IsPrepared()) return false;  // no owner table: an older program's file
  stmt.BindText(1, kRecoveryOwner);
  std::vector<double> owner;
  while (owner.size() <= 5 && stmt.Step() == SQLITE_ROW) owner.push_back(stmt.ColumnDouble(0));
  if (owner.size() != 5) return false;
  const double counter = owner.back();
  owner.pop_back();
  return IdentityText(owner) == m_strIdentity && counter == static_cast<double>(m_nOwnerCounter);
}

CDatabase::RecoveryContent CDatabase::ReadRecoveryContent(sqlite3* db, const std::string& schema, std::string* why) {
  std::vector<std::string> tables;
  {
    CSqlStatement objects(db, ("SELECT type, name, tbl_name, sql FROM " + schema + ".sqlite_master").c_str());
    if (!objects.IsPrepared()) return RecoveryContent::kDamaged;
    int rc;
    while ((rc = objects.Step()) == SQLITE_ROW) {
      const std::string type = objects.ColumnText(0), name = objects.ColumnText(1);
      if (!IsOwnSchemaObject(type, name, objects.ColumnText(2), objects.ColumnText(3))) return RecoveryContent::kForeign;
      if (type == "table") tables.push_back(name);
    }
    if (rc != SQLITE_DONE) return RecoveryContent::kDamaged;
  }
  // Pages that read as garbage would fail the copy half-way: the whole file is checked first.
  {
    CSqlStatement check(db, ("PRAGMA " + schema + ".integrity_check").c_str());
    if (check.Step() != SQLITE_ROW || check.ColumnText(0) != "ok") return RecoveryContent::kDamaged;
  }
  bool work = false;
  for (const std::string& table : tables) {
    // Settings queued with actions are work too; the owner's words are not.
    const bool settings = table == "DocumentSetting";
    if (!settings && table != "Layer" && table != "StrokesDataInfo" && table != "EventDataInfo") continue;
    CSqlStatement rows(
        db, ("SELECT EXISTS (SELECT 1 FROM " + schema + "." + table + (settings ? " WHERE name != ?" : "") + ")").c_str());
    if (settings) rows.BindText(1, kRecoveryOwner);
    if (rows.Step() != SQLITE_ROW) return RecoveryContent::kDamaged;
    work = work || rows.ColumnInt(0) != 0;
  }
  if (!work) return RecoveryContent::kEmpty;
  // The work is copied column by column: a file written in another layout (by another version, or by hand)
  // would fail the copy at every open and keep its document shut.
  for (const RequiredColumns& required : kRequiredColumns) {
    if (std::find(tables.begin(), tables.end(), required.table) == tables.end()) {
      if (why) *why = std::string("it has no table ") + required.table;
      return RecoveryContent::kOtherLayout;
    }
    std::vector<std::string> columns;
    CSqlStatement info(db, "SELECT name FROM pragma_table_info(?1, ?2)");
    info.BindText(1, required.table);
    info.BindText(2, schema);
    int rc;
    while ((rc = info.Step()) == SQLITE_ROW) columns.push_back(info.ColumnText(0));
    if (rc != SQLITE_DONE) return RecoveryContent::kDamaged;
    for (const char* column : required.columns) {
      if (std::find(columns.begin(), columns.end(), column) == columns.end()) {
        if (why) *why = std::string("its table ") + required.table + " has no column " + column;
        return RecoveryContent::kOtherLayout;
      }
    }
  }
  // The columns' declared types decide nothing: SQLite keeps what it was given. The values themselves must be of
  // the kinds and in the ranges this program writes, or the copy would fail at every open or bring in numbers
  // that the next open refuses.
  const int stray = StrayRecoveryValue(db, schema, why);
  if (stray < 0) return RecoveryContent::kDamaged;
  return stray > 0 ? RecoveryContent::kOtherLayout : RecoveryContent::kWork;
}

namespace {
// What a column of a recovery file may hold: the kinds of value (and the range) the program writes there, and
// how the user is told of one that is not.
struct ValueRule {
  enum Kind { kWhole, kWholeIn, kNumber, kText, kCell } kind;
  const char* table;
  std::vector<const char*> columns;
  const char* what;
  int low = 0, high = 0;
};
const ValueRule kRecoveryValues[] = {
    {ValueRule::kWholeIn, "Layer", {"layerID"}, "a layer number", 0, kSelectionMaskLayerID},
    {ValueRule::kWhole,
     "Layer",
     {"layerType", "bVisible", "nOffsetX", "nOffsetY", "nAlpha", "nMethod", "bActive", "bDelete", "nLeft", "nTop",
      "nWidth", "nHeight"},
     "a whole number"},
    {ValueRule::kNumber, "Layer", {"dOrder"}, "a number"},
    {ValueRule::kWholeIn, "StrokesDataInfo", {"StrokeID"}, "a stroke number in range", 0, kMaxStrokeID},
    {ValueRule::kWholeIn, "StrokesDataInfo", {"posX", "posY"},
     "a whole number inside the area the canvas can address", kMinCellIndex, kMaxCellIndex},
    {ValueRule::kWhole, "StrokesDataInfo", {"layerID"}, "a whole number"},
    {ValueRule::kCell, "StrokesDataInfo", {"getData"}, "a whole cell picture", static_cast<int>(kCellBytes)},
    {ValueRule::kWholeIn, "EventDataInfo", {"EventIndex", "StrokeID"}, "a whole number in range", 0, kMaxStrokeID},
    {ValueRule::kWhole, "EventDataInfo", {"EventClass"}, "a whole number"},
    {ValueRule::kNumber,
     "EventDataInfo",
     {"Time", "Para1", "Para2", "Para3", "Para4", "Para5", "Para6", "Para7", "Para8", "Para9"},
     "a number"},
    {ValueRule::kText, "EventDataInfo", {"FileName", "FileNameFrom"}, "a text"},
};
}  // namespace

int CDatabase::StrayRecoveryValue(sqlite3* db, const std::string& schema, std::string* why) {
  for (const ValueRule& rule : kRecoveryValues) {
    for (const char* column : rule.columns) {
      // Names are the program's own; the limits are bound.
      const std::string c = column;
      std::string sound;
      switch (rule.kind) {
        case ValueRule::kWhole:
          sound = "typeof(" + c + ") = 'integer'";
          break;
        case ValueRule::kWholeIn:
          sound = "typeof(" + c + ") = 'integer' AND " + c + " BETWEEN ?1 AND ?2";
          break;
        case ValueRule::kNumber:
          sound = "typeof(" + c + ") IN ('integer', 'real')";
          break;
        case ValueRule::kText:
          sound = "typeof(" + c + ") IN ('text', 'null')";
          break;
        case ValueRule::kCell:
          sound = "typeof(" + c + ") = 'blob' AND length(" + c + ") = ?1";
          break;
      }
      CSqlStatement stmt(db, ("SELECT EXISTS (SELECT 1 FROM " + schema + "." + rule.table + " WHERE NOT (" + sound +
                              "))").c_str());
      if (!stmt.IsPrepared()) return -1;
      if (rule.kind == ValueRule::kWholeIn || rule.kind == ValueRule::kCell) stmt.Bind(1, rule.low);
      if (rule.kind == ValueRule::kWholeIn) stmt.Bind(2, rule.high);
      if (stmt.Step() != SQLITE_ROW) return -1;
      if (stmt.ColumnInt(0) != 0) {
        if (why) *why = std::string("its table ") + rule.table + " holds a value in " + column + " that is not " + rule.what;
        return 1;
      }
    }
  }
  return 0;
}

CDatabase::AsideReason CDatabase::AsideReasonFor(RecoveryContent content) {
  switch (content) {
    case RecoveryContent::kForeign:
      return AsideReason::kNotOurs;
    case RecoveryContent::kDamaged:
      return AsideReason::kDamaged;
    case RecoveryContent::kOtherLayout:
      return AsideReason::kOtherLayout;
    case RecoveryContent::kWork:
    case RecoveryContent::kEmpty:
      break;
  }
  return AsideReason::kOtherDocument;
}

void CDatabase::RemoveRecoveryFile(const std::string& place) {
  std::remove(place.c_str());
  // A journal left without its file would be taken for the next recovery file's.
  std::remove((place + "-journal").c_str());
}

bool CDatabase::PutRecoveryFileAside(const std::string& place, AsideReason reason, const std::string& detail) {
  const std::string aside = fileio::nextAsideName(place, kKeptMarker, static_cast<long long>(std::time(nullptr)));
  const bool moved = std::rename(place.c_str(), aside.c_str()) == 0;
  if (moved) {
    std::rename((place + "-journal").c_str(), (aside + "-journal").c_str());
    fileio::pruneAsideFiles(place, kKeptMarker, kKeptAsideFiles);
  }
  std::fprintf(stderr, "document: the recovery file %s of %s is not applied (%s)%s\n", place.c_str(),
               m_strFileName.c_str(), detail.c_str(), moved ? (": kept as " + aside).c_str() : ": left in place");

  // The user's words: what the file holds, why it was not added, where it is and what can be done with it.
  const std::string found = "Quellane found strokes that an earlier session could not write into this document";
  std::string notice;
  switch (reason) {
    case AsideReason::kOtherDocument:
      notice = found + ", but they belong to another document, or to this one as it was before it changed, so they "
                       "were not added to it.";
      break;
    case AsideReason::kDamaged:
      notice = found + ", but the file that holds them is damaged and cannot be read, so they were not added. The "
                       "document opened with the work it holds.";
      break;
    case AsideReason::kOtherLayout:
      notice = found + ", but the file that holds them is not laid out as this version of Quellane writes such "
                       "files (" + detail + "), so they were not added. The document opened with the work it holds.";
      break;
    case AsideReason::kNotOurs:
      notice = "A file where Quellane keeps strokes it could not yet write into this document was not written by "
               "Quellane, so it was not used.";
      break;
  }
  if (!moved) {
    notice += " The file could not be moved out of the way and stays untouched at " + place + " until it is moved or deleted.";
  } else {
    notice += " The file is kept as " + aside + " so that nothing is lost; Quellane cannot open it itself.";
    if (reason == AsideReason::kOtherDocument) {
      notice += " To add the strokes to the document they belong to, put that document, as it was, at " +
                m_strFileName + " and rename the kept file to " + place + " before opening it.";
    }
    notice += " Quellane keeps the newest " + std::to_string(kKeptAsideFiles) +
              " such files and deletes older ones; you may delete this one if you do not need it.";
  }
  m_strOpenNotice += (m_strOpenNotice.empty() ? "" : "\n\n") + notice;
  return moved;
}

std::string CDatabase::WriteRecoveryFile(std::string* error) {
  Batch batch;
  {
    std::lock_guard<std::mutex> lock(m_mutexData);
    for (const auto& entry : m_mapPendingCells) {
      batch.keys.push_back(entry.first);
      batch.cells.push_back(entry.second);
    }
    batch.events.assign(m_listPendingEvents.begin(), m_listPendingEvents.end());
    batch.rows.assign(m_listPendingRows.begin(), m_listPendingRows.end());
    // Settings queued with their actions (the marks' list) belong to those actions' events.
    batch.settings.assign(m_listPendingSettings.begin(), m_listPendingSettings.end());
  }
  error->clear();
  // The tables, the owner and the items go in as one transaction: a write that fails leaves the file as it was,
  // and a file this close made is removed again. The owner, as numbers only: the identity's words and the
  // counter of the content the items follow.
  m_nOwnerCounter = GetChangeCounter();
  std::vector<std::string> first{kCreateStatements[0], kCreateStatements[1], kCreateStatements[5], kCreateSettings,
                                 std::string("DELETE FROM DocumentSetting WHERE name = '") + kRecoveryOwner + "'"};
  if (!m_strIdentity.empty() && m_nOwnerCounter >= 0) {
    for (int i = 0; i < 5; ++i) {
      const unsigned long long value =
          i < 4 ? std::stoull(m_strIdentity.substr(static_cast<size_t>(i) * 8, 8), nullptr, 16)
                : static_cast<unsigned long long>(m_nOwnerCounter);
      first.push_back(std::string("INSERT INTO DocumentSetting(name, position, value) VALUES('") + kRecoveryOwner +
                      "', " + std::to_string(i) + ", " + std::to_string(value) + ")");
    }
  }
  const std::string places[] = {RecoveryPathBeside(m_strFileName), RecoveryPathInCaches(m_strFileName)};
  for (const std::string& place : places) {
    if (place.empty()) continue;
    if (&place == &places[1]) appkit::ensureDirectory(std::filesystem::path(place).parent_path().string());
    bool made = ::access(place.c_str(), F_OK) != 0;
    sqlite3* db = nullptr;
    int rc = SQLITE_OK;
    bool ok = false;
    auto open = [&] {
      rc = sqlite3_open_v2(place.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           nullptr);
      ok = rc == SQLITE_OK;
      for (const char* sql : {"PRAGMA trusted_schema = OFF", "PRAGMA synchronous = FULL"}) {
        ok = ok && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
      }
    };
    open();
    if (ok && !made) {
      // Work of another document (or of an older program, or a damaged file) left here is moved away, never
      // mixed with ours; a file holding nothing is written over.
      std::string layout;
      const RecoveryContent content = ReadRecoveryContent(db, "main", &layout);
      const bool ours = content == RecoveryContent::kEmpty ||
                        (content == RecoveryContent::kWork && OwnsRecoveryFile(db, "main"));
      if (!ours) {
        const std::string detail = layout.empty() ? sqlite3_errmsg(db) : layout;
        sqlite3_close(db);
        db = nullptr;
        const AsideReason reason = AsideReasonFor(content);
        if (!PutRecoveryFileAside(place, reason,
                                  reason == AsideReason::kOtherLayout ? detail : "found at the close: " + detail)) {
          *error += place + ": it holds work that is not this document's. ";
          continue;
        }
        made = true;
        open();
      }
    }
    int code = 0;
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    ok = ok && WriteRows(db, batch, &code, &message, first);
    sqlite3_close(db);
    if (ok) return place;
    if (made) RemoveRecoveryFile(place);
    *error += place + ": " + message + ". ";
  }
  return std::string();
}

int CDatabase::ApplyRecoveryFile() {
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  for (const std::string& place : {RecoveryPathBeside(m_strFileName), RecoveryPathInCaches(m_strFileName)}) {
    if (place.empty() || !fileio::isRegularFile(place.c_str())) continue;
    {
      CSqlStatement attach(m_pDB, "ATTACH DATABASE ? AS recovery");
      attach.BindText(1, place);
      if (!attach.Run()) {
        PutRecoveryFileAside(place, AsideReason::kDamaged, std::string("cannot be read: ") + sqlite3_errmsg(m_pDB));
        continue;
      }
    }
    // A file that cannot be applied never keeps its document from opening: it is put aside and the document
    // opens with what it holds. One that holds nothing (a close that could not write its items) goes quietly.
    std::string layout;
    const RecoveryContent content = ReadRecoveryContent(m_pDB, "recovery", &layout);
    std::string detail = layout.empty() ? sqlite3_errmsg(m_pDB) : layout;
    const bool owned = content == RecoveryContent::kWork && OwnsRecoveryFile(m_pDB, "recovery");
    if (!owned || m_bReadOnly) {
      sqlite3_exec(m_pDB, "DETACH DATABASE recovery", nullptr, nullptr, nullptr);
      if (content == RecoveryContent::kEmpty) {
        RemoveRecoveryFile(place);
      } else if (owned) {
        std::fprintf(stderr, "document: %s keeps unsaved work until %s can be written\n", place.c_str(),
                     m_strFileName.c_str());
      } else {
        PutRecoveryFileAside(place, AsideReasonFor(content), detail);
      }
      continue;
    }
    bool ok = ExecChecked("BEGIN;");
    // Set when what the file holds is what fails the apply (not the disk): it goes aside and the document opens.
    std::string refused;
    if (ok) {
      // Only whole cells and numbers within range come in.
      CSqlStatement cellsCopy(m_pDB,
                              "INSERT OR REPLACE INTO main.StrokesDataInfo(StrokeID,posX,posY,layerID,getData) "
                              "SELECT StrokeID,posX,posY,layerID,getData FROM recovery.StrokesDataInfo WHERE "
                              "typeof(StrokeID) = 'integer' AND StrokeID BETWEEN 0 AND ? AND typeof(getData) = "
                              "'blob' AND length(getData) = ?");
      cellsCopy.Bind(1, kMaxStrokeID);
      cellsCopy.Bind(2, static_cast<int>(kCellBytes));
      CSqlStatement eventsCopy(m_pDB,
                               "INSERT OR REPLACE INTO main.EventDataInfo(EventIndex, Time, EventClass, StrokeID, "
                               "FileName, Para1, Para2, Para3, Para4, Para5, Para6, Para7, Para8, Para9, "
                               "FileNameFrom) SELECT EventIndex, Time, EventClass, StrokeID, FileName, Para1, Para2, "
                               "Para3, Para4, Para5, Para6, Para7, Para8, Para9, FileNameFrom FROM "
                               "recovery.EventDataInfo WHERE typeof(EventIndex) = 'integer' AND EventIndex BETWEEN 0 "
                               "AND ? AND typeof(StrokeID) = 'integer' AND StrokeID BETWEEN 0 AND ?");
      eventsCopy.Bind(1, kMaxStrokeID);
      eventsCopy.Bind(2, kMaxStrokeID);
      ok = cellsCopy.Run() && eventsCopy.Run();
      if (!ok) m_bOpenNoRoom = WantsRoom(m_pDB);
      if (!ok && !m_bOpenNoRoom && IsContentFault(m_pDB)) {
        refused = std::string("it cannot be copied: ") + sqlite3_errmsg(m_pDB);
      }
      if (ok) {
        ok = ExecChecked(
            "INSERT OR REPLACE INTO main.Layer(layerID, layerType, dOrder, bVisible, nOffsetX, nOffsetY, nAlpha, "
            "nMethod, bActive, bDelete, nLeft, nTop, nWidth, nHeight) SELECT layerID, layerType, dOrder, bVisible, "
            "nOffsetX, nOffsetY, nAlpha, nMethod, bActive, bDelete, nLeft, nTop, nWidth, nHeight FROM "
            "recovery.Layer WHERE typeof(layerID) = 'integer' AND layerID BETWEEN 0 AND 99999");
      }
      // The settings queued with the actions replace the document's of the same name; the owner's words and the
      // document's identity are never taken from a file.
      bool settings = false;
      if (ok) {
        // A file of an older close has no such table.
        CSqlStatement table(m_pDB, "SELECT 1 FROM recovery.sqlite_master WHERE type = 'table' AND name = "
                                   "'DocumentSetting'");
        settings = table.Step() == SQLITE_ROW;
      }
      if (settings) {
        const std::string taken = "FROM recovery.DocumentSetting WHERE name NOT IN (?1, ?2) AND typeof(name) = 'text'";
        const std::string replaced = "DELETE FROM main.DocumentSetting WHERE name IN (SELECT name " + taken + ")";
        const std::string copied = "INSERT OR REPLACE INTO main.DocumentSetting(name, position, value) SELECT name, "
                                   "position, value " + taken +
                                   " AND typeof(position) = 'integer' AND typeof(value) IN ('integer', 'real')";
        auto run = [this](const std::string& sql) {
          CSqlStatement statement(m_pDB, sql.c_str());
          statement.BindText(1, kRecoveryOwner);
          statement.BindText(2, kIdentitySetting);
          if (statement.Run()) return true;
          m_bOpenNoRoom = m_bOpenNoRoom || WantsRoom(m_pDB);
          return false;
        };
        ok = ExecChecked(kCreateSettings) && run(replaced) && run(copied);
      }
      // What the next open would refuse is never committed.
      if (ok) {
        std::string why;
        const int numbers = RefusedNumbers(&why);
        ok = numbers == 0;
        if (numbers > 0) refused = "applied, it would leave a document that no open takes: " + why;
      }
      ok = ok && ExecChecked("COMMIT;");
      if (!ok) m_strOpenError = std::string(sqlite3_errmsg(m_pDB));
      if (!ok && !sqlite3_get_autocommit(m_pDB)) sqlite3_exec(m_pDB, "ROLLBACK;", nullptr, nullptr, nullptr);
    }
    sqlite3_exec(m_pDB, "DETACH DATABASE recovery", nullptr, nullptr, nullptr);
    if (!ok && !refused.empty()) {
      m_strOpenError.clear();
      PutRecoveryFileAside(place, AsideReason::kOtherLayout, refused);
      continue;
    }
    if (!ok) {
      // The file was sound: the document cannot take its work now (a full disk), and later strokes must not
      // reuse its stroke ids. It stays for the next open.
      m_strOpenError = "the unsaved work in " + place + " could not be applied: " + m_strOpenError;
      return -1;
    }
    std::remove(place.c_str());
  }
  return 0;
}

void CDatabase::CloseFile() {
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  if (m_pDB) {
    sqlite3_close_v2(m_pDB);
    m_pDB = nullptr;
    m_nQuietChanges = 0;
  }
}

// ---- layer rows ----

int CDatabase::UpdateOrCreateLayer(const qv_layer_info* row) {
  if (!row) return -1;
  return QueueLayerRow(*row);
}

int CDatabase::UpdateDeleteLayer(int deleted, int layerID) {
  qv_layer_info row;
  if (GetLayerRow(layerID, &row) != 0) return -1;
  row.bDelete = deleted;
  return QueueLayerRow(row);
}

int CDatabase::DeleteLayersInfo() { return RunStatement("DELETE FROM Layer", nullptr, 0); }

int CDatabase::DeleteLayer(int layerID) { return RunStatement("DELETE FROM Layer WHERE layerID = ?", &layerID, 1); }

namespace {
qv_layer_info ReadLayerRow(const CSqlStatement& stmt) {
  qv_layer_info row;
  row.layerID = stmt.ColumnInt(0);
  row.layerType = stmt.ColumnInt(1);
  row.dOrder = stmt.ColumnDouble(2);
  row.bVisible = stmt.ColumnInt(3);
  row.nOffsetX = stmt.ColumnInt(4);
  row.nOffsetY = stmt.ColumnInt(5);
  row.nAlpha = stmt.ColumnInt(6);
  row.nMethod = stmt.ColumnInt(7);
  row.bActive = stmt.ColumnInt(8);
  row.bDelete = stmt.ColumnInt(9);
  row.nLeft = stmt.ColumnInt(10);
  row.nTop = stmt.ColumnInt(11);
  row.nWidth = stmt.ColumnInt(12);
  row.nHeight = stmt.ColumnInt(13);
  return row;
}
}  // namespace

// The rows still queued are taken before the file is read: a row written in between is then in both, and the
// queued copy (the same or newer) wins. Only the owner's thread queues rows.
int CDatabase::GetLayerInfo(int layerID, std::vector<qv_layer_info>& rows) {
  rows.clear();
  std::list<qv_layer_info> pending;
  {
    std::lock_guard<std::mutex> lock(m_mutexData);
    pending = m_listPendingRows;
  }
  std::map<int, qv_layer_info> byId;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
    std::string sql = kLayerColumns;
    if (layerID >= 0) sql += "where layerID = ?";
    CSqlStatement stmt(m_pDB, sql.c_str());
    if (layerID >= 0) stmt.Bind(1, layerID);
    int rc;
    while ((rc = stmt.Step()) == SQLITE_ROW) {
      const qv_layer_info row = ReadLayerRow(stmt);
      byId[row.layerID] = row;
    }
    if (rc != SQLITE_DONE) return -1;
  }
  for (const qv_layer_info& row : pending) {
    if (layerID < 0 || row.layerID == layerID) byId[row.layerID] = row;
  }
  for (const auto& entry : byId) {
    if (entry.second.bDelete == 0) rows.push_back(entry.second);
  }
  return rows.empty() ? -1 : 0;
}

int CDatabase::GetLayerRow(int layerID, qv_layer_info* row) {
  {
    std::lock_guard<std::mutex> lock(m_mutexData);
    for (auto it = m_listPendingRows.rbegin(); it != m_listPendingRows.rend(); ++it) {
      if (it->layerID == layerID) {
        *row = *it;
        return 0;
      }
    }
  }
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  CSqlStatement stmt(m_pDB, (std::string(kLayerColumns) + "where layerID = ?").c_str());
  stmt.Bind(1, layerID);
  if (stmt.Step() != SQLITE_ROW) return -1;
  *row = ReadLayerRow(stmt);
  return 0;
}

int CDatabase::GetMaxLayerID() {
  int pendingMax = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutexData);
    for (const qv_layer_info& row : m_listPendingRows) {
      if (row.layerID < kSelectionMaskLayerID) pendingMax = std::max(pendingMax, row.layerID);
    }
  }
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  CSqlStatement stmt(m_pDB, "SELECT MAX(layerID) FROM Layer where layerID < ?");
  if (!stmt.IsPrepared()) {
    std::printf("Error4:%s\n", m_pDB ? sqlite3_errmsg(m_pDB) : "no file");
    return -1;
  }
  stmt.Bind(1, kSelectionMaskLayerID);
  int rc = stmt.Step();
  if (rc == SQLITE_ROW) return std::max(pendingMax, stmt.ColumnIsNull(0) ? 0 : stmt.ColumnInt(0));
  return rc == SQLITE_DONE ? pendingMax : -1;
}

int CDatabase::RunStatement(const char* sql, const int* args, int argCount) {
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  CSqlStatement stmt(m_pDB, sql);
  for (int i = 0; i < argCount; ++i) stmt.Bind(i + 1, args[i]);
  return stmt.Run() ? 0 : -1;
}

int CDatabase::QueryInt(const char* sql, const int* args, int argCount, int whenNull, int onError) {
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  CSqlStatement stmt(m_pDB, sql);
  if (!stmt.IsPrepared()) return onError;
  for (int i = 0; i < argCount; ++i) stmt.Bind(i + 1, args[i]);
  int rc = stmt.Step();
  if (rc == SQLITE_ROW) return stmt.ColumnIsNull(0) ? whenNull : stmt.ColumnInt(0);
  return rc == SQLITE_DONE ? whenNull : onError;
}
