// Opening document files: the schema of a new file, the upgrade of older files, refusal of foreign or damaged
// files, and the layer rows.

#include <gtest/gtest.h>

#include <fstream>

#include "document/Database.h"
#include "tests/document/DocumentTestSupport.h"

using doctest::MakeCell;
using doctest::RawDb;
using doctest::TempDir;

namespace {

// The event table of files older than Para7 to Para9 and FileNameFrom.
const char* const kOldEventTable =
    "CREATE TABLE EventDataInfo(EventIndex INTEGER,Time Double,EventClass INTEGER,StrokeID INTEGER ,FileName VARCHAR, "
    "Para1 Double, Para2 Double, Para3 Double,Para4 Double,Para5 Double,Para6 Double, PRIMARY KEY(EventIndex));";

}  // namespace

TEST(DocumentFile, NewFileGetsTheWholeSchema) {
  TempDir dir;
  const std::string path = dir.File("new.qvdb");
  {
    CDatabase db(path.c_str(), 8000);
    ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
    // Version 0 stands for a file that held no document yet; the upgrade tests below get 1 and 2
    // from files with older tables.
    EXPECT_EQ(0, db.GetOpenedVersion());
    // In an empty document the argument -1 gives 0, while a single layer without cells gives -1,
    // so a caller cannot treat the two answers alike.
    EXPECT_EQ(0, db.GetMaxStroke(-1));
    EXPECT_EQ(-1, db.GetMaxStroke(3));
    EXPECT_EQ(0, db.GetMaxLayerID());
    EXPECT_EQ(0, db.GetMaxEventIndex());
  }
  // Exactly these tables and indexes, column for column as other readers of the file expect them, and the
  // settings table holding the new document's identity. SQLite keeps each statement's text, less "IF NOT
  // EXISTS" and the semicolon, with its keywords CREATE TABLE / INDEX in capitals; the primary keys' own
  // indexes have no text.
  RawDb raw(path);
  // The identity is spread over four rows of the same name, which the primary key allows because
  // their positions differ.
  EXPECT_EQ(4, raw.Int("SELECT COUNT(*) FROM DocumentSetting WHERE name = 'DocumentIdentity'"));
  // The inner ORDER BY puts indexes before tables and sorts each group by name, so the result does
  // not depend on the order in which the statements ran.
  const std::string schema = raw.Text(
      "SELECT group_concat(type || ' ' || name || ': ' || sql, char(10)) FROM "
      "(SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY type, name)");
  // The comparison is by text, so even a changed space in a CREATE statement fails here.
  EXPECT_EQ(schema,
            "index StrokesDataInfoIndex1: CREATE INDEX StrokesDataInfoIndex1 on StrokesDataInfo(StrokeID)\n"
            "index StrokesDataInfoIndex2: CREATE INDEX StrokesDataInfoIndex2 on StrokesDataInfo(layerID)\n"
            "index StrokesDataInfoIndex3: CREATE INDEX StrokesDataInfoIndex3 on StrokesDataInfo(posX,posY,layerID)\n"
            "table DocumentSetting: CREATE TABLE DocumentSetting(name VARCHAR NOT NULL, position INTEGER NOT NULL, "
            "value Double,PRIMARY KEY(name, position))\n"
            "table EventDataInfo: CREATE TABLE EventDataInfo(EventIndex INTEGER,Time Double,EventClass INTEGER,"
            "StrokeID INTEGER ,FileName VARCHAR, Para1 Double, Para2 Double, Para3 Double,Para4 Double,Para5 Double,"
            "Para6 Double,Para7 Double,Para8 Double,Para9 Double, FileNameFrom VARCHAR, PRIMARY KEY(EventIndex))\n"
            "table Layer: CREATE TABLE Layer(layerID INTEGER, layerType INTEGER, dOrder Double,bVisible INTEGER,"
            "nOffsetX INTEGER,nOffsetY INTEGER,nAlpha INTEGER,nMethod INTEGER,bActive INTEGER,bDelete INTEGER,"
            "nLeft INTEGER,nTop INTEGER,nWidth INTEGER,nHeight INTEGER, PRIMARY KEY(layerID))\n"
            "table StrokesDataInfo: CREATE TABLE StrokesDataInfo(StrokeID INTEGER,posX INTEGER,posY INTEGER,"
            "layerID INTEGER,getData BLOB,PRIMARY KEY(StrokeID,posX,posY))");
}

// What marks this file as version one is that its cells have no layerID column and there is no
// Layer table. Opening it has to add both, put every cell on layer 1 and drop pictures and events
// that are no longer needed.
TEST(DocumentFile, VersionOneFileUpgradesToOnePaintLayer) {
  TempDir dir;
  const std::string path = dir.File("v1.qvdb");
  {
    RawDb raw(path);
    ASSERT_TRUE(raw.Exec("CREATE TABLE StrokesDataInfo(StrokeID INTEGER,posX INTEGER,posY INTEGER,getData BLOB,"
                         "PRIMARY KEY(StrokeID,posX,posY));"));
    ASSERT_TRUE(raw.Exec(kOldEventTable));
    // Cell (0,0) drawn by strokes 1 and 3, cell (-1,2) by stroke 2 only.
    ASSERT_TRUE(raw.InsertCell(1, 0, 0, 0, MakeCell(1, 0, 0), false));
    ASSERT_TRUE(raw.InsertCell(3, 0, 0, 0, MakeCell(3, 0, 0), false));
    ASSERT_TRUE(raw.InsertCell(2, -1, 2, 0, MakeCell(2, -1, 2), false));
    // Events up to the highest stroke: classes 3 and 6 stay, 5 and 11 go.
    ASSERT_TRUE(raw.Exec("INSERT INTO EventDataInfo VALUES(1,0,3,1,'brush_1.bru',0,0,0,0,0,0),"
                         "(2,0,5,1,'',0,1,2,3,4,5),(3,0,11,1,'',1,0,0,0,0,0),(4,0,6,2,'paper',0,1,0,0,0,0),"
                         "(5,0,5,3,'',0,0,0,0,0,0)"));
  }
  // Kept outside the scopes so that the identity from the first open can be compared with the one
  // read by the second.
  std::string identity;
  {
    CDatabase db(path.c_str(), 8000);
    ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
    EXPECT_EQ(1, db.GetOpenedVersion());
    // A document from before identities gets one at its first open, and keeps it.
    identity = db.GetIdentity();
    EXPECT_EQ(32u, identity.size());
    std::vector<qv_layer_info> layers;
    ASSERT_EQ(0, db.GetLayerInfo(-1, layers));
    ASSERT_EQ(1u, layers.size());
    EXPECT_EQ(1, layers[0].layerID);
    EXPECT_EQ(QV_LAYER_PAINT, layers[0].layerType);
    EXPECT_EQ(255, layers[0].nAlpha);

    std::vector<unsigned char> picture(kCellBytes);
    int found = 0;
    // The stroke argument is an upper limit: asked for 100, the call returns the newest picture at
    // or below it, and `found` receives that picture's own stroke, 3.
    ASSERT_EQ(0, db.GetCellInfo(picture.data(), 0, 0, 100, 1, &found));
    EXPECT_EQ(3, found);
    EXPECT_EQ(MakeCell(3, 0, 0), picture);
    // The older picture of (0,0) is compacted away.
    EXPECT_EQ(-1, db.GetCellInfoDirect(nullptr, 0, 0, 1));

    myeventinfo event;
    // A failed lookup becomes -1, so an unfilled event cannot pass for a match. Event 4 is the
    // 'paper' row, the only one of class 6.
    EXPECT_EQ(4, db.GetMaxEventFromClass(&event, 6, -1, -1) == 0 ? event.EventIndex : -1);
    EXPECT_EQ("", event.FileNameFrom);
  }
  {
    // The second open shows that the identity was stored in the file and is not made afresh each
    // time.
    CDatabase db(path.c_str(), 8000);
    EXPECT_EQ(identity, db.GetIdentity());
  }
  RawDb raw(path);
  // IS NOT also counts rows whose layerID is NULL; with <> the comparison would yield NULL and a
  // cell the upgrade missed would go unnoticed.
  EXPECT_EQ(0, raw.Int("SELECT COUNT(*) FROM StrokesDataInfo WHERE layerID IS NOT 1"));
  // Three cells went in. Stroke 1 at (0,0) is covered by stroke 3, which leaves strokes 3 and 2.
  EXPECT_EQ(2, raw.Int("SELECT COUNT(*) FROM StrokesDataInfo"));
  // Only the brush (3) and background (6) events survive the compaction.
  EXPECT_EQ(2, raw.Int("SELECT COUNT(*) FROM EventDataInfo"));
  EXPECT_EQ(0, raw.Int("SELECT COUNT(*) FROM EventDataInfo WHERE EventClass = 11"));
}

// Here the cells already have a layerID and a Layer table exists, so the file counts as version
// two, but both the Layer and the event table lack later columns. The open has to add them without
// disturbing the stored values.
TEST(DocumentFile, MissingColumnsAreAddedWithDefaults) {
  TempDir dir;
  const std::string path = dir.File("old.qvdb");
  {
    RawDb raw(path);
    ASSERT_TRUE(raw.Exec("CREATE TABLE Layer(layerID INTEGER, dOrder Double,bVisible INTEGER,nOffsetX INTEGER,"
                         "nOffsetY INTEGER,nAlpha INTEGER,nMethod INTEGER,bActive INTEGER,bDelete INTEGER,"
                         "PRIMARY KEY(layerID));"));
    ASSERT_TRUE(raw.Exec("CREATE TABLE StrokesDataInfo(StrokeID INTEGER,posX INTEGER,posY INTEGER,layerID INTEGER,"
                         "getData BLOB,PRIMARY KEY(StrokeID,posX,posY));"));
    ASSERT_TRUE(raw.Exec(kOldEventTable));
    ASSERT_TRUE(raw.Exec("INSERT INTO Layer VALUES(2, 1.0, 1, 5, 6, 200, 0, 1, 0)"));
    // The 2 in Para1 is the layer number under which TEXT_GetText finds 'hello' below.
    ASSERT_TRUE(raw.Exec("INSERT INTO EventDataInfo VALUES(1,0,61,4,'hello',2,0,0,0,0,0)"));
  }
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
  EXPECT_EQ(2, db.GetOpenedVersion());
  for (const char* column : {"Para7", "Para8", "Para9", "FileNameFrom"}) {
    EXPECT_TRUE(db.ColumnExisted("EventDataInfo", column)) << column;
  }
  for (const char* column : {"layerType", "nLeft", "nTop", "nWidth", "nHeight"}) {
    EXPECT_TRUE(db.ColumnExisted("Layer", column)) << column;
  }
  // Asking about a table that does not exist answers false.
  EXPECT_FALSE(db.ColumnExisted("NoSuchTable", "layerID"));

  std::vector<qv_layer_info> layers;
  ASSERT_EQ(0, db.GetLayerInfo(2, layers));
  // The old row had no type, so it must read as a paint layer. The offset 5 shows that stored
  // values stayed with their columns, and the width 0 is the default of an added one.
  EXPECT_EQ(QV_LAYER_PAINT, layers[0].layerType);
  EXPECT_EQ(5, layers[0].nOffsetX);
  EXPECT_EQ(0, layers[0].nWidth);
  std::string text;
  EXPECT_EQ(0, db.TEXT_GetText(text, 2, -1));
  EXPECT_EQ("hello", text);
  myeventinfo event;
  ASSERT_EQ(0, db.GetMaxEventFromClass(&event, 61, -1, -1));
  EXPECT_EQ(0.0, event.Para7);
  EXPECT_EQ("", event.FileNameFrom);
}

// Each case builds its own kind of bad file and then goes through the same checks: the constructor
// must come back with the database closed and a reason set, and later calls must report failure.
TEST(DocumentFile, ForeignOrDamagedFilesFailTheOpenWithAReason) {
  TempDir dir;
  struct Case {
    const char* name;
    // The lambdas below capture nothing, so they convert to this plain function pointer; each
    // returns the path to open.
    std::string (*make)(const TempDir&);
  };
  const Case cases[] = {
      {"text file",
       [](const TempDir& d) {
         std::string p = d.File("notes.qvdb");
         // The temporary stream closes at the end of the statement, so the text is on disk before
         // the open. It lacks the header that starts an SQLite file.
         std::ofstream(p) << std::string(5000, 'x');
         return p;
       }},
      {"foreign cell table",
       [](const TempDir& d) {
         std::string p = d.File("foreign.qvdb");
         RawDb raw(p);
         // This is a sound SQLite file whose tables carry the document's names but not its
         // columns, so checking names alone would let it in.
         raw.Exec("CREATE TABLE StrokesDataInfo(id INTEGER PRIMARY KEY, payload TEXT);");
         raw.Exec("CREATE TABLE Layer(name TEXT);");
         return p;
       }},
      {"truncated database",
       [](const TempDir& d) {
         std::string p = d.File("cut.qvdb");
         {
           // The scope closes the connection before the file is cut.
           RawDb raw(p);
           raw.Exec("CREATE TABLE t(a BLOB); INSERT INTO t VALUES(zeroblob(100000));");
         }
         // The first 1500 bytes keep the SQLite header but lose nearly all of the 100000-byte
         // blob, so the file looks like a database until more of it is read.
         std::filesystem::resize_file(p, 1500);
         return p;
       }},
      {"folder", [](const TempDir& d) { return d.Path(); }},
  };
  for (const Case& c : cases) {
    std::string path = c.make(dir);
    CDatabase db(path.c_str(), 100);
    EXPECT_FALSE(db.IsOpen()) << c.name;
    EXPECT_FALSE(db.GetOpenError().empty()) << c.name;
    // A closed database refuses work instead of crashing.
    std::vector<unsigned char> cell(kCellBytes);
    EXPECT_EQ(-1, db.SaveCellInfo(cell.data(), 0, 0, 1, 1)) << c.name;
    EXPECT_EQ(CDatabase::kReadFailed, db.GetCellInfo(cell.data(), 0, 0, 1, 1, nullptr)) << c.name;
    // The wait has to return even though no database is open.
    EXPECT_EQ(1, db.WaitFinfishSaving()) << c.name;
  }
}

TEST(DocumentFile, LayerRowsRoundTripAndSkipDeletedOnes) {
  TempDir dir;
  const std::string path = dir.File("layers.qvdb");
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen());
  // The values follow the field order of the struct. Offsets, alpha and sizes all differ, so
  // swapped columns would show, and -7 checks that the sign survives.
  qv_layer_info row{4, QV_LAYER_TEXT, 2.5, 1, -7, 9, 128, 3, 1, 0, 1, 2, 300, 400};
  ASSERT_EQ(0, db.UpdateOrCreateLayer(&row));
  qv_layer_info mask{kSelectionMaskLayerID, QV_LAYER_SELECTION, 99999.0, 1, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(0, db.UpdateOrCreateLayer(&mask));
  // The selection mask row was stored under its reserved ID, yet the highest layer stays 4: the
  // mask must not push up the numbering of ordinary layers.
  EXPECT_EQ(4, db.GetMaxLayerID());

  std::vector<qv_layer_info> rows;
  ASSERT_EQ(0, db.GetLayerInfo(4, rows));
  ASSERT_EQ(1u, rows.size());
  const qv_layer_info& got = rows[0];
  EXPECT_EQ(row.layerType, got.layerType);
  EXPECT_EQ(row.dOrder, got.dOrder);
  const int want[] = {row.bVisible, row.nOffsetX, row.nOffsetY, row.nAlpha, row.nMethod, row.bActive,
                      row.bDelete,  row.nLeft,    row.nTop,     row.nWidth, row.nHeight};
  const int have[] = {got.bVisible, got.nOffsetX, got.nOffsetY, got.nAlpha, got.nMethod, got.bActive,
                      got.bDelete,  got.nLeft,    got.nTop,     got.nWidth, got.nHeight};
  // Both arrays list the fields in the same order, so the index in a failure message names one: 0
  // is bVisible, 10 is nHeight.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(want[i], have[i]) << "field " << i;

  // The first argument is the deleted flag, the second the layer. The row itself stays in the
  // table, which is why passing 0 further down brings layer 4 back.
  ASSERT_EQ(0, db.UpdateDeleteLayer(1, 4));
  ASSERT_EQ(0, db.UpdateDeleteLayer(1, kSelectionMaskLayerID));
  // `rows` still holds layer 4 from the earlier read, so finding it empty shows that the call
  // clears its output even when it returns -1. `got` refers into that vector and must not be used
  // from here on.
  EXPECT_EQ(-1, db.GetLayerInfo(-1, rows));
  EXPECT_TRUE(rows.empty());
  ASSERT_EQ(0, db.UpdateDeleteLayer(0, 4));
  EXPECT_EQ(0, db.GetLayerInfo(-1, rows));
}
