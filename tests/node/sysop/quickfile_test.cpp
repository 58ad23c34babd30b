// The sysop's quick file editor (6): a file found in its directory, its
// description lines changed, a move with the file on disk, a delete with
// the disk asked apart, the answers that change nothing, and a save while
// another node writes the same record.
#include "sysop/quickfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../info/infofixture.h"
#include "files/filearea.h"
#include "info/filebase.h"
#include "platform/files.h"
#include "records/filedir_record.h"

namespace {

class QuickFileEdit : public InfoTest {
 protected:
  void SetUp() override {
    InfoTest::SetUp();
    ClearFileArea();
    Caller.User.SecurityLevel = 110;
    std::string list;
    AddDir(&list, 0, "UTIL");
    AddDir(&list, 1, "DOCS");  // another conference's: the sysop reaches it too
    dir->Write("FILES.DIR", list);
    zmodem = Add("ZMODEM.ZIP", "UTIL", "Zmodem for DOS");
    doc = Add("DOC1.TXT", "DOCS", "The first document");
  }
  void AddDir(std::string *list, int conference, const std::string &id) {
    FileDirRecord d;
    d.Conference = static_cast<int16_t>(conference);
    d.DirId = id;
    d.Title = id;
    d.Path = "AREA/" + id;
    uint8_t b[FILEDIR_RECORD_SIZE];
    EncodeFileDirRecord(d, b);
    list->append(reinterpret_cast<const char *>(b), sizeof b);
    mkdir("AREA", 0755);
    mkdir(("AREA/" + id).c_str(), 0755);
  }
  int32_t Add(const std::string &name, const std::string &dirId, const std::string &line1) {
    FileBaseRecord r;
    r.FileName = name;
    r.DirId = dirId;
    r.UploadDate = "12/01/26";
    r.UploadedBy = "SYSOP";
    r.Description.replace(0, line1.size(), line1);
    r.Description.replace(DESCRIPTION_LINE_WIDTH, 6, "line 2");
    r.FileSize = 100;
    dir->Write("AREA/" + dirId + "/" + name, std::string(100, 'x'));
    int32_t n = AppendFileRecord(r);
    EXPECT_GE(n, 0);
    EXPECT_EQ(0, UpdateFileIndex(n + 1, r));
    return n;
  }
  FileBaseRecord Record(int32_t n) {
    FileBaseRecord r;
    EXPECT_EQ(0, ReadFileRecord(n, &r));
    return r;
  }
  int32_t zmodem = -1, doc = -1;
};

/* Another node's write of record 0 while the sysop types the last
** description line: a new upload date (another sysop's edit) or, with
** replace set, another file in the record altogether. */
bool replaceRecord = false;
std::string seenSoFar;
void OtherNodeWritesRecordZero(const std::string &text) {
  seenSoFar += text;
  if (seenSoFar.find("Line 5") == std::string::npos) return;
  FakeSerialOnSend(nullptr);
  FileBaseRecord r;
  ASSERT_EQ(0, ReadFileRecord(0, &r));
  if (replaceRecord) r.FileName = "NEWER.ZIP";
  r.UploadDate = "12/24/26";
  ASSERT_EQ(0, WriteFileRecord(0, r));
}

}  // namespace

TEST_F(QuickFileEdit, DescriptionLinesAreKeptBlankedOrRetyped) {
  std::string out = Run("6 util zmodem.zip", "D\rZmodem, the fast one\r.\r\r\r\rS\r");
  EXPECT_NE(std::string::npos, out.find("File: ZMODEM.ZIP")) << out;
  EXPECT_NE(std::string::npos, out.find("ZMODEM.ZIP Saved.")) << out;
  FileBaseRecord r = Record(zmodem);
  EXPECT_EQ("Zmodem, the fast one", DescriptionLine(r, 1));
  EXPECT_EQ("", DescriptionLine(r, 2));
  EXPECT_EQ(0, r.DeleteFlag);
  EXPECT_NE(std::string::npos, Log().find("Quick File Edit: ZMODEM.ZIP"));
}

TEST_F(QuickFileEdit, AMoveTakesTheFileOnDiskAndTheIndexAlong) {
  std::string out = Run("6", "DOCS\rDOC1.TXT\rM\rUTIL\rS\r");
  EXPECT_NE(std::string::npos, out.find("Moves to: UTIL")) << out;
  EXPECT_EQ("UTIL", Record(doc).DirId);
  EXPECT_TRUE(FileExists("AREA/UTIL/DOC1.TXT"));
  EXPECT_FALSE(FileExists("AREA/DOCS/DOC1.TXT"));
  FileBaseRecord found;
  EXPECT_EQ(doc, FindFileRecord("DOC1.TXT", 0, &found));
  EXPECT_EQ("UTIL", found.DirId);

  // A file of that name there already: nothing moves.
  dir->Write("AREA/DOCS/DOC1.TXT", "another");
  out = Run("6 UTIL DOC1.TXT", "M\rDOCS\rS\r");
  EXPECT_NE(std::string::npos, out.find("Cannot Move DOC1.TXT to DOCS.")) << out;
  EXPECT_EQ("UTIL", Record(doc).DirId);
  EXPECT_EQ("another", dir->Read("AREA/DOCS/DOC1.TXT"));
}

TEST_F(QuickFileEdit, DeleteAsksForTheDiskApart) {
  std::string out = Run("6 UTIL ZMODEM.ZIP", "K\rY\rN\r");
  EXPECT_EQ(1, Record(zmodem).DeleteFlag);
  EXPECT_TRUE(FileExists("AREA/UTIL/ZMODEM.ZIP"));
  EXPECT_NE(std::string::npos, Log().find("Deleted File Record: ZMODEM.ZIP"));
  // Deleted, it is found no more.
  out = Run("6 UTIL ZMODEM.ZIP", "");
  EXPECT_NE(std::string::npos, out.find("ZMODEM.ZIP is Not in UTIL.")) << out;

  out = Run("6 DOCS DOC1.TXT", "K\rY\rY\r");
  EXPECT_NE(std::string::npos, out.find("DOC1.TXT Deleted from the Disk.")) << out;
  EXPECT_EQ(1, Record(doc).DeleteFlag);
  EXPECT_FALSE(FileExists("AREA/DOCS/DOC1.TXT"));
}

TEST_F(QuickFileEdit, AnswersThatChangeNothing) {
  struct Case {
    const char *line, *keys, *told;
  } cases[] = {
      {"6 NONE X.ZIP", "", "No Directory NONE."},
      {"6 DOCS NOFILE.TXT", "", "NOFILE.TXT is Not in DOCS."},
      {"6 UTIL DOC1.TXT", "", "DOC1.TXT is Not in UTIL."},  // it is in DOCS
      {"6", "\r", ""},                                      // Enter: none
      {"6 DOCS DOC1.TXT", "D\rChanged\r\r\r\r\rQ\r", "Nothing Saved."},
      {"6 DOCS DOC1.TXT", "M\rNONE\r\r", "No Directory NONE."},
      {"6 DOCS DOC1.TXT", "K\rN\r", ""},  // the delete not confirmed
  };
  std::string was = dir->Read("FILES.DAT");
  for (const Case &c : cases) {
    std::string out = Run(c.line, c.keys);
    EXPECT_NE(std::string::npos, out.find(c.told)) << c.line << " " << out;
    EXPECT_EQ(was, dir->Read("FILES.DAT")) << c.line;
  }
  EXPECT_TRUE(FileExists("AREA/DOCS/DOC1.TXT"));
}

TEST_F(QuickFileEdit, ASaveKeepsWhatAnotherNodeWroteMeanwhile) {
  seenSoFar.clear();
  replaceRecord = false;
  FakeSerialOnSend(OtherNodeWritesRecordZero);
  std::string out = Run("6 UTIL ZMODEM.ZIP", "D\rNew words\r\r\r\r\rS\r");
  EXPECT_NE(std::string::npos, out.find("ZMODEM.ZIP Saved.")) << out;
  FileBaseRecord r = Record(zmodem);
  EXPECT_EQ("New words", DescriptionLine(r, 1));
  EXPECT_EQ("12/24/26", r.UploadDate);  // the other node's field stays

  // The record holds another file by the time of the save: not written.
  seenSoFar.clear();
  replaceRecord = true;
  FakeSerialOnSend(OtherNodeWritesRecordZero);
  out = Run("6 UTIL ZMODEM.ZIP", "D\rOther words\r\r\r\r\rS\r");
  EXPECT_NE(std::string::npos, out.find("The File Record has Changed Meanwhile, Nothing Saved!")) << out;
  EXPECT_EQ("New words", DescriptionLine(Record(zmodem), 1));
  EXPECT_EQ("NEWER.ZIP", Record(zmodem).FileName);
  FakeSerialOnSend(nullptr);

  // Another node holds the file base's lock throughout: told, nothing written.
  DosFile other;
  ASSERT_EQ(0, FileOpen(&other, "FILES.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_OPEN_EXISTING));
  ASSERT_EQ(0, FileLockRegion(&other, FILEBASE_LOCK_OFFSET, 1));
  out = Run("6 DOCS DOC1.TXT", "D\rLocked out\r\r\r\r\rS\r");
  EXPECT_NE(std::string::npos, out.find("Sorry, the File Base cannot be Written!")) << out;
  EXPECT_EQ("The first document", DescriptionLine(Record(doc), 1));
  FileClose(&other);
}
