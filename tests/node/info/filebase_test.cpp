// The file base the node holds open and its name index: records read and
// written at n * 338, the index searched and brought up to date on small
// files built here, untrusted entries and records answered cleanly, the
// writers' locks, the fatal failures, and the five-line description.
#include "info/filebase.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "../session/callfixture.h"
#include "call/datafiles.h"
#include "call/state.h"
#include "platform/files.h"
#include "records/bytes.h"
#include "records/filebase_record.h"
#include "terminal/termstate.h"

namespace {

class FileBaseTest : public CallTest {
 protected:
  static FileBaseRecord File(const std::string &name, const std::string &dir = "UTIL",
                             const std::string &date = "12/31/91") {
    FileBaseRecord r;
    r.FileName = name;
    r.FileSize = 12345;
    r.UploadedBy = "JOHN SMITH";
    r.UploadDate = date;
    r.DirId = dir;
    return r;
  }
  static std::string RecordBytes(const FileBaseRecord &r) {
    uint8_t b[FILEBASE_RECORD_SIZE];
    EncodeFileBaseRecord(r, b);
    return std::string(reinterpret_cast<const char *>(b), sizeof b);
  }
  static std::string EntryBytes(const std::string &name, int32_t n, const std::string &dir = "UTIL") {
    FileIndexEntry e;
    e.FileName = name;
    e.DirId = dir;
    e.FileRecordNumber = n;
    uint8_t b[FILE_INDEX_ENTRY_SIZE];
    EncodeFileIndexEntry(e, b);
    return std::string(reinterpret_cast<const char *>(b), sizeof b);
  }
  /* The file base as another tool wrote it; the node's open file sees it. */
  void WriteBase(const std::vector<FileBaseRecord> &records) {
    std::string bytes;
    for (const FileBaseRecord &r : records) bytes += RecordBytes(r);
    dir->Write("FILES.DAT", bytes);
  }
  /* Entry i of an index file as stored. */
  FileIndexEntry IndexEntry(const std::string &file, size_t i) {
    std::string bytes = dir->Read(file);
    FileIndexEntry e;
    EXPECT_LE((i + 1) * FILE_INDEX_ENTRY_SIZE, bytes.size());
    if ((i + 1) * FILE_INDEX_ENTRY_SIZE <= bytes.size())
      DecodeFileIndexEntry(reinterpret_cast<const uint8_t *>(bytes.data()) + i * FILE_INDEX_ENTRY_SIZE, &e);
    return e;
  }
  /* What the caller saw, CR LF as "\n". */
  std::string Seen() {
    std::string s = Sent(), out;
    for (size_t i = 0; i < s.size(); i++)
      if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
    return out;
  }
};

}  // namespace

/* ---------------------------------------------------------- records */

TEST_F(FileBaseTest, RecordsLieAtTheirNumberTimes338) {
  EXPECT_EQ("FILES.", DataFiles.FileBaseStem);
  EXPECT_EQ(0, FileRecordCount());
  EXPECT_EQ(0, WriteFileRecord(0, File("ARC.ZIP")));
  EXPECT_EQ(0, WriteFileRecord(1, File("BOOK.TXT", "DOCS")));
  EXPECT_EQ(2, FileRecordCount());
  std::string disk = dir->Read("FILES.DAT");
  ASSERT_EQ(676u, disk.size());
  EXPECT_EQ("BOOK.TXT", disk.substr(338 + FileBaseOffset::FileName, 8));
  EXPECT_EQ("DOCS", disk.substr(338 + FileBaseOffset::DirId, 4));

  FileBaseRecord r;
  ASSERT_EQ(0, ReadFileRecord(1, &r));
  EXPECT_EQ("BOOK.TXT", r.FileName);
  EXPECT_EQ(12345, r.FileSize);

  // Rewritten in place; never past the next record, never before the first.
  FileBaseRecord changed = File("BOOK.TXT", "DOCS");
  changed.DeleteFlag = 1;
  EXPECT_EQ(0, WriteFileRecord(1, changed));
  EXPECT_EQ(-1, WriteFileRecord(3, File("HOLE.ZIP")));
  EXPECT_EQ(-1, WriteFileRecord(-1, File("NEG.ZIP")));
  EXPECT_EQ(676, dir->Size("FILES.DAT"));
  ASSERT_EQ(0, ReadFileRecord(1, &r));
  EXPECT_EQ(1, r.DeleteFlag);

  // No record 2: the buffer is an empty record, not what it held.
  EXPECT_EQ(-1, ReadFileRecord(2, &r));
  EXPECT_EQ("", r.FileName);
  EXPECT_EQ(-1, ReadFileRecord(-5, &r));
}

TEST_F(FileBaseTest, DamagedAndTornRecordsAreAnsweredCleanly) {
  WriteBase({File("ARC.ZIP"), File("BOOK.TXT")});
  std::string disk = dir->Read("FILES.DAT");
  disk[338 + FileBaseOffset::FileName + 1] = '/';         // "B/OK.TXT"
  dir->Write("FILES.DAT", disk + std::string(100, 'x'));  // and a torn tail
  FileBaseRecord r;
  EXPECT_EQ(0, ReadFileRecord(0, &r));
  EXPECT_EQ(-1, ReadFileRecord(1, &r));
  EXPECT_EQ("", r.FileName);
  EXPECT_EQ(2, FileRecordCount());
  EXPECT_EQ(-1, ReadFileRecord(2, &r));  // the torn tail is no record
  // The next record is written over the torn tail.
  EXPECT_EQ(0, WriteFileRecord(2, File("CAT.GIF")));
  EXPECT_EQ(3 * 338, dir->Size("FILES.DAT"));
  EXPECT_EQ(0, ReadFileRecord(2, &r));
  EXPECT_EQ("CAT.GIF", r.FileName);
}

TEST_F(FileBaseTest, AppendTakesTheNextNumberUnderTheLock) {
  EXPECT_EQ(0, AppendFileRecord(File("ARC.ZIP")));
  EXPECT_EQ(1, AppendFileRecord(File("BOOK.TXT")));
  // Another node in the middle of adding a record: this one waits and
  // then gives up, writing nothing.
  DosFile other;
  ASSERT_EQ(0, FileOpen(&other, "FILES.DAT", FileAccess::ReadWrite, FileShare::DenyNone, 0));
  ASSERT_EQ(0, FileLockRegion(&other, FILEBASE_LOCK_OFFSET, 1));
  EXPECT_EQ(-1, AppendFileRecord(File("CAT.GIF")));
  EXPECT_EQ(2, FileRecordCount());
  FileClose(&other);
  EXPECT_EQ(2, AppendFileRecord(File("CAT.GIF")));
}

/* ------------------------------------------------------ index update */

TEST_F(FileBaseTest, UpdateAppendsANewEntryAndRewritesAListedOneInPlace) {
  WriteBase({File("ARC.ZIP"), File("AB.ZIP", "GAME", "01/05/92"), File("BOOK.TXT")});
  EXPECT_EQ(0, UpdateFileIndex(1, File("ARC.ZIP")));
  EXPECT_EQ(0, UpdateFileIndex(2, File("AB.ZIP", "GAME", "01/05/92")));
  EXPECT_EQ(0, UpdateFileIndex(3, File("BOOK.TXT")));
  EXPECT_EQ(52, dir->Size("FILES.A"));
  EXPECT_EQ(26, dir->Size("FILES.B"));

  std::string disk = dir->Read("FILES.A");
  EXPECT_EQ("AB.ZIP", disk.substr(26 + FileIndexOffset::FileName, 6));
  EXPECT_EQ('\0', disk[26 + FileIndexOffset::FileName + 6]);
  EXPECT_EQ("GAME", disk.substr(26 + FileIndexOffset::DirId, 4));
  const uint8_t *p = reinterpret_cast<const uint8_t *>(disk.data()) + 26;
  EXPECT_EQ(1, GetInt32(p, FileIndexOffset::FileRecordNumber));  // a - 1
  EXPECT_EQ(920105, GetInt32(p, FileIndexOffset::DateKey));

  // ARC.ZIP moves to record 7 in another directory: its entry is rewritten
  // where it stands, and the other entry is left alone.
  EXPECT_EQ(0, UpdateFileIndex(8, File("ARC.ZIP", "NEW", "02/29/92")));
  EXPECT_EQ(52, dir->Size("FILES.A"));
  FileIndexEntry e = IndexEntry("FILES.A", 0);
  EXPECT_EQ("ARC.ZIP", e.FileName);
  EXPECT_EQ("NEW", e.DirId);
  EXPECT_EQ(7, e.FileRecordNumber);
  EXPECT_EQ(920229, e.DateKey);
  EXPECT_EQ("AB.ZIP", IndexEntry("FILES.A", 1).FileName);
}

TEST_F(FileBaseTest, UpdateRefusesWhatCannotBeIndexed) {
  struct Case {
    const char *what;
    int32_t a;
    const char *name;
  } cases[] = {
      {"record number 0", 0, "ARC.ZIP"}, {"negative", -4, "ARC.ZIP"},       {"empty name", 1, ""},
      {"a path", 1, "A/../../X"},        {"too long", 1, "ABCDEFGHIJ.ZIP"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(-1, UpdateFileIndex(c.a, File(c.name)));
  }
  EXPECT_FALSE(dir->Exists("FILES.A"));
  EXPECT_FALSE(dir->Exists("FILES."));
  // A first character that is no letter or digit has a safe index name.
  EXPECT_EQ(0, UpdateFileIndex(1, File("$PATCH.ZIP")));
  EXPECT_EQ(26, dir->Size("FILES._24"));
  EXPECT_EQ(0, UpdateFileIndex(1, File(".PROFILE")));
  EXPECT_EQ(26, dir->Size("FILES._2E"));
}

TEST_F(FileBaseTest, UpdateOverwritesATornLastEntry) {
  dir->Write("FILES.A", EntryBytes("AB.ZIP", 1) + std::string(10, 'x'));
  EXPECT_EQ(0, UpdateFileIndex(1, File("ARC.ZIP")));
  EXPECT_EQ(52, dir->Size("FILES.A"));
  EXPECT_EQ("ARC.ZIP", IndexEntry("FILES.A", 1).FileName);
}

TEST_F(FileBaseTest, AnIndexThatCannotBeUsedIsFatal) {
  // Another node holds the index's lock for longer than a writer waits.
  dir->Write("FILES.A", EntryBytes("AB.ZIP", 1));
  DosFile other;
  ASSERT_EQ(0, FileOpen(&other, "FILES.A", FileAccess::ReadWrite, FileShare::DenyNone, 0));
  ASSERT_EQ(0, FileLockRegion(&other, FILEBASE_LOCK_OFFSET, 1));
  EXPECT_EQ(3, ExitCodeOf([&] { UpdateFileIndex(1, File("ARC.ZIP")); }));
  FileClose(&other);
  EXPECT_EQ(26, dir->Size("FILES.A"));
  // An index that cannot be opened at all.
  ASSERT_EQ(0, mkdir("FILES.B", 0755));
  EXPECT_EQ(3, ExitCodeOf([&] { UpdateFileIndex(1, File("BOOK.TXT")); }));
  std::string err = dir->Read("TARN.ERR");
  size_t first = err.find("): Cannot Open FileBase Index File\n");
  ASSERT_NE(std::string::npos, first);
  EXPECT_NE(std::string::npos, err.find("): Cannot Open FileBase Index File\n", first + 1));
}

/* ------------------------------------------------------ index search */

TEST_F(FileBaseTest, FindReadsTheRecordOfAnExactName) {
  WriteBase({File("ARC.ZIP"), File("AB.ZIP", "GAME")});
  ASSERT_EQ(0, UpdateFileIndex(1, File("ARC.ZIP")));
  ASSERT_EQ(0, UpdateFileIndex(2, File("AB.ZIP", "GAME")));
  FileBaseRecord r;
  EXPECT_EQ(1, FindFileRecord("AB.ZIP", 0, &r));
  EXPECT_EQ("AB.ZIP", r.FileName);
  EXPECT_EQ("GAME", r.DirId);
  EXPECT_EQ(0, FindFileRecord("ARC.ZIP", 0, &r));
  EXPECT_EQ("UTIL", r.DirId);

  // Names are compared whole and exactly; r keeps the last record found.
  for (const char *name : {"arc.zip", "ARC", "ARC.ZIP ", "ARC.ZIPX", "AB.ZI", "", "A/B"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(-1, FindFileRecord(name, 0, &r));
    EXPECT_EQ("ARC.ZIP", r.FileName);
  }
  // A name without an index finds nothing and makes no index file.
  EXPECT_EQ(-1, FindFileRecord("ZOO.ZIP", 0, &r));
  EXPECT_EQ(-1, FindFileRecord("$X.ZIP", 0, &r));
  EXPECT_FALSE(dir->Exists("FILES.Z"));
  EXPECT_FALSE(dir->Exists("FILES._24"));
}

TEST_F(FileBaseTest, FindStartsAtTheFirstEntryGiven) {
  // Two files of one name in two directories, as another tool may index them.
  WriteBase({File("ARC.ZIP", "UTIL"), File("AB.ZIP"), File("ARC.ZIP", "OLD")});
  dir->Write("FILES.A", EntryBytes("ARC.ZIP", 0) + EntryBytes("AB.ZIP", 1) + EntryBytes("ARC.ZIP", 2, "OLD"));
  FileBaseRecord r;
  EXPECT_EQ(0, FindFileRecord("ARC.ZIP", 0, &r));
  EXPECT_EQ(2, FindFileRecord("ARC.ZIP", 1, &r));
  EXPECT_EQ("OLD", r.DirId);
  EXPECT_EQ(2, FindFileRecord("ARC.ZIP", 2, &r));
  EXPECT_EQ(-1, FindFileRecord("ARC.ZIP", 3, &r));
  EXPECT_EQ(-1, FindFileRecord("ARC.ZIP", 100000, &r));
  EXPECT_EQ(-1, FindFileRecord("ARC.ZIP", -1, &r));
}

TEST_F(FileBaseTest, FindPassesOverEntriesThatLeadNowhere) {
  struct Case {
    const char *what;
    std::string entry;
  } cases[] = {
      {"a record past the end", EntryBytes("ARC.ZIP", 99)},
      {"a negative record number", EntryBytes("ARC.ZIP", -1)},
      {"a record now holding another file", EntryBytes("ARC.ZIP", 1)},
      {"a damaged record", EntryBytes("ARC.ZIP", 2)},
      {"a torn entry", EntryBytes("ARC.ZIP", 0).substr(0, 20)},
  };
  FileBaseRecord damaged = File("ARC.ZIP");
  damaged.FileSize = -1;
  WriteBase({File("ARC.ZIP"), File("AB.ZIP"), damaged});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FileBaseRecord r;
    dir->Write("FILES.A", c.entry);
    EXPECT_EQ(-1, FindFileRecord("ARC.ZIP", 0, &r));
    if (c.entry.size() == FILE_INDEX_ENTRY_SIZE) {
      // A sound entry behind the bad one is found.
      dir->Write("FILES.A", c.entry + EntryBytes("ARC.ZIP", 0));
      EXPECT_EQ(0, FindFileRecord("ARC.ZIP", 0, &r));
    }
  }
}

TEST_F(FileBaseTest, FindAndUpdateReachPastOneSearchChunk) {
  // Entries 0-699 name other files; the last ones are read in a later
  // chunk than the first 577.
  std::string index;
  for (int i = 0; i < 700; i++) {
    char name[16];
    snprintf(name, sizeof name, "A%04d.ZIP", i);
    index += EntryBytes(name, 0);
  }
  dir->Write("FILES.A", index + EntryBytes("ARC.ZIP", 1));
  WriteBase({File("A0600.ZIP"), File("ARC.ZIP"), File("A0577.ZIP")});
  FileBaseRecord r;
  EXPECT_EQ(1, FindFileRecord("ARC.ZIP", 0, &r));
  EXPECT_EQ(1, FindFileRecord("ARC.ZIP", 650, &r));
  ASSERT_EQ(0, UpdateFileIndex(1, File("A0600.ZIP")));
  ASSERT_EQ(0, UpdateFileIndex(3, File("A0577.ZIP")));
  EXPECT_EQ(701 * 26, dir->Size("FILES.A"));
  EXPECT_EQ(0, IndexEntry("FILES.A", 600).FileRecordNumber);
  EXPECT_EQ(2, IndexEntry("FILES.A", 577).FileRecordNumber);
  EXPECT_EQ(0, FindFileRecord("A0600.ZIP", 0, &r));
  EXPECT_EQ(2, FindFileRecord("A0577.ZIP", 577, &r));
}

/* ------------------------------------------------------ description */

TEST_F(FileBaseTest, ADescriptionOfTwoLinesLeavesTheRestBlank) {
  FileBaseRecord r = File("ARC.ZIP");
  r.Description = std::string(225, 'o');  // an old description goes
  Type("A file archiver\rfor every system\r\r");
  EnterDescription(&r);
  EXPECT_EQ(
      "   Enter Description of ARC.ZIP.  (Enter) alone to end.  (5 lines).\n"
      "  (---------------------------------------------)\n"
      "1: A file archiver\n"
      "2: for every system\n"
      "3: \n"
      "\n",
      Seen());
  ASSERT_EQ(225u, r.Description.size());
  EXPECT_EQ("A file archiver" + std::string(30, ' '), r.Description.substr(0, 45));
  EXPECT_EQ("for every system" + std::string(29, ' '), r.Description.substr(45, 45));
  EXPECT_EQ(std::string(135, ' '), r.Description.substr(90));
  EXPECT_EQ(0, Editor.DescriptionMode);
  EXPECT_EQ(0, Editor.LastTextLine);
}

TEST_F(FileBaseTest, DescriptionColours) {
  Caller.TerminalType = TerminalKind::AnsiColour;
  FileBaseRecord r = File("ARC.ZIP");
  Type("\r");
  EnterDescription(&r);
  EXPECT_EQ(
      "\x1b[33;1m   Enter Description of ARC.ZIP.  (Enter) alone to end.  (5 lines).\n"
      "\x1b[36;1m  (---------------------------------------------)\n"
      "\x1b[36;1m1: \x1b[37;1m\n\n",
      Seen());
  EXPECT_EQ(std::string(225, ' '), r.Description);
}

TEST_F(FileBaseTest, DescriptionWrapsWordsAndStopsAtTheFifthLine) {
  // A line that reaches 45 characters carries its last word on, shown
  // after the next line's number; the fifth line never wraps and takes
  // nothing beyond 45; ESC is no character here.  A '$' in a file name or
  // a carried word is text, not a macro.
  Type(std::string(40, 'a') + " wordy\r" +           // "word" moves on, "y" follows
       std::string(35, 'c') + " $BBSNAME$" + "\r" +  // "$BBSNAME$" moves on
       std::string(50, 'e') + "\x1b\r" + "never\r");
  FileBaseRecord r = File("$BBSNAME$");
  EnterDescription(&r);
  std::string seen = Seen();
  EXPECT_NE(std::string::npos, seen.find("   Enter Description of $BBSNAME$.  (Enter)"));
  EXPECT_NE(std::string::npos, seen.find("\n2: wordy\n3: "));
  EXPECT_NE(std::string::npos, seen.find("\n4: $BBSNAME$\n5: "));
  EXPECT_EQ(std::string(40, 'a') + std::string(5, ' '), r.Description.substr(0, 45));
  EXPECT_EQ("wordy", DescriptionLine(r, 2));
  EXPECT_EQ(std::string(35, 'c'), DescriptionLine(r, 3));
  EXPECT_EQ("$BBSNAME$", DescriptionLine(r, 4));
  EXPECT_EQ(std::string(45, 'e'), DescriptionLine(r, 5));
  EXPECT_EQ(6, FakeSerialPending());  // "never\r" waits for the next question
}

TEST_F(FileBaseTest, ALineEmptiedByWordWrapDoesNotEndTheEntry) {
  // A line that begins with its only blank: the wrap carries the whole
  // word on and leaves the line empty, which is not an Enter alone.
  std::string word(44, 'w');
  Type(" " + word + "\r\r");
  FileBaseRecord r = File("ARC.ZIP");
  EnterDescription(&r);
  EXPECT_EQ("", DescriptionLine(r, 1));
  EXPECT_EQ(word, DescriptionLine(r, 2));
}

TEST_F(FileBaseTest, AnEntryCutShortByTheCallLeavesTheModesAsTheyWere) {
  Type("half a descr");  // and then nothing: the idle limit ends the call
  FileBaseRecord r = File("ARC.ZIP");
  r.Description = std::string(225, 'o');
  EXPECT_EQ(0, ExitCodeOf([&] { EnterDescription(&r); }));
  EXPECT_EQ(0, Editor.DescriptionMode);
  EXPECT_EQ(0, Editor.LastTextLine);
  EXPECT_EQ(std::string(225, 'o'), r.Description);
}
