#pragma once
// Helpers shared by the document tests: a scratch folder, direct SQLite access for building and inspecting
// files, and cell pictures with recognisable contents.

#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "document/DocumentTypes.h"
#include "document/EventInfo.h"

namespace doctest {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quellane-doc-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    m_path = made ? made : "";
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  std::string File(const std::string& name) const { return m_path + "/" + name; }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

// A direct connection to a document file, for fixtures and checks.
class RawDb {
 public:
  explicit RawDb(const std::string& path) { sqlite3_open(path.c_str(), &m_db); }
  ~RawDb() { sqlite3_close(m_db); }
  bool Exec(const std::string& sql) { return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
  // The first column of the first row as an integer; `missing` when there is no row.
  long long Int(const std::string& sql, long long missing = -999) {
    sqlite3_stmt* stmt = nullptr;
    long long value = missing;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      value = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
    return value;
  }
  std::string Text(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    std::string value = "<none>";
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      value = text ? reinterpret_cast<const char*>(text) : "<null>";
    }
    sqlite3_finalize(stmt);
    return value;
  }
  // Inserts a cell row with the given layer column (or none, for files from before layers existed).
  bool InsertCell(int stroke, int x, int y, int layer, const std::vector<unsigned char>& picture, bool withLayer = true) {
    const char* sql = withLayer
                          ? "INSERT INTO StrokesDataInfo(StrokeID,posX,posY,layerID,getData) VALUES(?,?,?,?,?)"
                          : "INSERT INTO StrokesDataInfo(StrokeID,posX,posY,getData) VALUES(?,?,?,?)";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) return false;
    int i = 1;
    sqlite3_bind_int(stmt, i++, stroke);
    sqlite3_bind_int(stmt, i++, x);
    sqlite3_bind_int(stmt, i++, y);
    if (withLayer) sqlite3_bind_int(stmt, i++, layer);
    sqlite3_bind_blob(stmt, i++, picture.data(), static_cast<int>(picture.size()), SQLITE_TRANSIENT);
    bool ok = sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_finalize(stmt);
    return ok;
  }
  sqlite3* Handle() { return m_db; }

 private:
  sqlite3* m_db = nullptr;
};

// A cell whose bytes tell which stroke and position made it.
inline std::vector<unsigned char> MakeCell(int stroke, int x, int y) {
  std::vector<unsigned char> cell(kCellBytes);
  for (size_t i = 0; i < cell.size(); ++i) {
    cell[i] = static_cast<unsigned char>(i * 7 + static_cast<size_t>(stroke) * 31 + static_cast<size_t>(x) * 13 +
                                         static_cast<size_t>(y) * 17);
  }
  return cell;
}

// An event of the log with the fields the queries look at.
inline myeventinfo MakeEvent(int index, int cls, int stroke, double para1 = 0, const std::string& name = "") {
  myeventinfo e;
  e.EventIndex = index;
  e.EventClass = cls;
  e.StrokeID = stroke;
  e.Para1 = para1;
  e.FileName = name;
  return e;
}

// Makes the recovery file at recovery name the closed document at document, as it is now, as its owner: its
// identity's four words and its change counter, as the document's own close writes them.
inline bool NameRecoveryOwner(const std::string& recovery, const std::string& document) {
  std::vector<long long> owner;
  {
    RawDb doc(document);
    for (int i = 0; i < 4; ++i) {
      owner.push_back(doc.Int("SELECT value FROM DocumentSetting WHERE name = 'DocumentIdentity' AND position = " +
                              std::to_string(i)));
    }
    unsigned char header[28] = {};
    FILE* file = std::fopen(document.c_str(), "rb");
    const bool read = file && std::fread(header, 1, sizeof header, file) == sizeof header;
    if (file) std::fclose(file);
    if (!read) return false;
    owner.push_back(static_cast<long long>(header[24]) << 24 | header[25] << 16 | header[26] << 8 | header[27]);
  }
  RawDb file(recovery);
  bool ok = file.Exec(
      "CREATE TABLE IF NOT EXISTS DocumentSetting(name VARCHAR NOT NULL, position INTEGER NOT NULL, value Double,"
      "PRIMARY KEY(name, position))");
  ok = ok && file.Exec("DELETE FROM DocumentSetting WHERE name = 'RecoveryOwner'");
  for (size_t i = 0; ok && i < owner.size(); ++i) {
    ok = owner[i] >= 0 && file.Exec("INSERT INTO DocumentSetting VALUES('RecoveryOwner', " + std::to_string(i) + ", " +
                                    std::to_string(owner[i]) + ")");
  }
  return ok;
}

}  // namespace doctest
