// The file area through the fake caller: the listings (F, N), the
// description search (Z), names by wildcard through the index (L), the
// batch (FL), the download rules (ratios, the daily allowance, the time),
// the names an upload is kept under, and files reached only inside their
// directory.  A small system: two directories of conference 0, one of
// conference 1, and four files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../info/infofixture.h"
#include "files/download.h"
#include "files/filearea.h"
#include "files/listing.h"
#include "files/upload.h"
#include "info/filebase.h"
#include "lifecycle/timelimits.h"
#include "records/filedir_record.h"

namespace {

struct TestFile {
  const char *name, *dir, *date, *description;
  int16_t free;
};

const TestFile FILES[] = {
    {"ZMODEM.ZIP", "UTIL", "12/01/26", "Zmodem for DOS and UNIX\nwith crash recovery", 0},
    {"DOC1.TXT", "DOCS", "11/15/26", "The first document", 0},
    {"DOC22.TXT", "DOCS", "12/10/26", "A second document: modem tips", 1},
    {"OTHER.TXT", "ELSE", "12/10/26", "In another conference", 0},
};

class FileAreaTest : public InfoTest {
 protected:
  void SetUp() override {
    InfoTest::SetUp();
    ClearFileArea();
    Caller.User.LastFileScan = "12/05/26";
    CallTime.Today = "12/21/26";
    std::string list;
    AddDir(&list, 0, "UTIL", "Utilities", 10);
    AddDir(&list, 0, "DOCS", "Documents", 10, 1);
    AddDir(&list, 1, "ELSE", "Elsewhere", 10);
    dir->Write("FILES.DIR", list);
    for (const TestFile &f : FILES) Add(f);
  }
  void AddDir(std::string *list, int conference, const std::string &id, const std::string &title, int level,
              int uploads = 0) {
    FileDirRecord d;
    d.Conference = static_cast<int16_t>(conference);
    d.DirId = id;
    d.Title = title;
    d.Path = "AREA/" + id;
    d.DownloadLevel = static_cast<int16_t>(level);
    d.UploadHere = static_cast<int16_t>(uploads);
    uint8_t b[FILEDIR_RECORD_SIZE];
    EncodeFileDirRecord(d, b);
    list->append(reinterpret_cast<const char *>(b), sizeof b);
    mkdir("AREA", 0755);
    mkdir(("AREA/" + id).c_str(), 0755);
  }
  void Add(const TestFile &t) {
    FileBaseRecord r;
    r.FileName = t.name;
    r.DirId = t.dir;
    r.UploadDate = t.date;
    r.UploadedBy = "SYSOP";
    r.FreeFile = t.free;
    std::string text = t.description;
    size_t nl = text.find('\n');
    std::string one = text.substr(0, nl), two = nl == std::string::npos ? "" : text.substr(nl + 1);
    r.Description.replace(0, one.size(), one);
    r.Description.replace(DESCRIPTION_LINE_WIDTH, two.size(), two);
    std::string content(1000 + strlen(t.name), 'x');
    r.FileSize = static_cast<int32_t>(content.size());
    dir->Write(std::string("AREA/") + t.dir + "/" + t.name, content);
    int32_t n = AppendFileRecord(r);
    ASSERT_GE(n, 0);
    ASSERT_EQ(0, UpdateFileIndex(n + 1, r));
  }
  /* The names a command line listed, in order. */
  std::vector<std::string> Listed(const std::string &line, const std::string &keys = "") {
    std::string out = Run(line, keys);
    std::vector<std::string> names;
    for (const TestFile &f : FILES) {
      size_t at = out.find(std::string(f.name) + " ");
      if (at != std::string::npos) names.push_back(f.name);
    }
    return names;
  }
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(FileAreaTest, ListingsShowTheConferencesDirectoriesOnly) {
  std::string one = Run("F 1");
  EXPECT_NE(std::string::npos, one.find("Directory 1: Utilities")) << one;
  EXPECT_NE(std::string::npos, one.find("ZMODEM.ZIP        1010 12/01/26  Zmodem for DOS and UNIX\r\n"
                                        "                                 with crash recovery\r\n"))
      << one;
  EXPECT_EQ(Names({"ZMODEM.ZIP"}), Listed("F 1"));
  EXPECT_EQ(Names({"ZMODEM.ZIP", "DOC1.TXT", "DOC22.TXT"}), Listed("F A"));
  EXPECT_EQ(Names({"DOC1.TXT", "DOC22.TXT"}), Listed("F 2"));
  EXPECT_NE(std::string::npos, Run("F 3").find("Invalid Directory Number: 3"));
  // Asked without a number: the list of directories, then the answer.
  std::string asked = Run("F", "2\r");
  EXPECT_NE(std::string::npos, asked.find("  2  Documents"));
  EXPECT_NE(std::string::npos, asked.find("DOC22.TXT"));
  // A conference without directories says so.
  Caller.CurrentConference = 2;
  EXPECT_NE(std::string::npos, Run("F A").find("No File Directories in this Conference!"));
}

TEST_F(FileAreaTest, NewFilesSinceTheLastScanOrADate) {
  EXPECT_EQ(Names({"DOC22.TXT"}), Listed("N 12/05/26"));
  EXPECT_EQ("12/21/26", Caller.User.LastFileScan);  // the scan moves on
  EXPECT_EQ(Names({"ZMODEM.ZIP", "DOC1.TXT", "DOC22.TXT"}), Listed("N 01/01/99"));
  Caller.User.LastFileScan = "12/05/26";
  EXPECT_EQ(Names({"DOC22.TXT"}), Listed("N", "\r"));  // Enter keeps the last scan's date
  std::string bad = Run("N 13/45/26");
  EXPECT_NE(std::string::npos, bad.find("Invalid Date: 13/45/26"));
}

TEST_F(FileAreaTest, SearchAndLocate) {
  struct Case {
    const char *line;
    Names found;
  } cases[] = {
      // Z: names and descriptions, any case, with & | and parentheses.
      {"Z modem", {"ZMODEM.ZIP", "DOC22.TXT"}},
      {"Z modem & (unix | tips)", {"ZMODEM.ZIP", "DOC22.TXT"}},
      {"Z document & tips", {"DOC22.TXT"}},
      {"Z recovery", {"ZMODEM.ZIP"}},
      {"Z another", {}},  // the other conference's file
      // L: whole names with * and ? through the index.
      {"L *.TXT", {"DOC1.TXT", "DOC22.TXT"}},
      {"L DOC?.TXT", {"DOC1.TXT"}},
      {"L doc*", {"DOC1.TXT", "DOC22.TXT"}},
      {"L Z*.ZIP DOC1.TXT", {"ZMODEM.ZIP", "DOC1.TXT"}},
      {"L OTHER.TXT", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Names got = Listed(c.line);
    std::sort(got.begin(), got.end());
    Names want = c.found;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, got);
  }
  EXPECT_NE(std::string::npos, Run("L *.EXE").find("File Name Not Found!"));
}

TEST_F(FileAreaTest, AnIndexEntryLeftBehindFindsNothing) {
  // Record 1 renamed by another tool: its old index entry must not list it.
  FileBaseRecord r;
  ASSERT_EQ(0, ReadFileRecord(1, &r));
  r.FileName = "RENAMED.TXT";
  ASSERT_EQ(0, WriteFileRecord(1, r));
  EXPECT_EQ(Names({}), Listed("L DOC1.TXT"));
  // A damaged index file: a clear answer, no crash.
  dir->Write("FILES.D", std::string(40, '\xff'));
  EXPECT_NE(std::string::npos, Run("L D*").find("File Name Not Found!"));
}

TEST_F(FileAreaTest, FlaggingKeepsEachFileOnceWithItsTime) {
  Connection.ConnectBps = 2400;
  std::string out = Run("FL ZMODEM.ZIP doc1.txt ZMODEM.ZIP NOSUCH.ZIP OTHER.TXT");
  EXPECT_NE(std::string::npos, out.find("ZMODEM.ZIP (1010 bytes) Flagged."));
  EXPECT_NE(std::string::npos, out.find("ZMODEM.ZIP is Already Flagged."));
  EXPECT_NE(std::string::npos, out.find("File Name Not Found: NOSUCH.ZIP"));
  EXPECT_NE(std::string::npos, out.find("File Name Not Found: OTHER.TXT"));
  // 2018 bytes at 2400 bps: 9 seconds.
  EXPECT_NE(std::string::npos, out.find("2 File(s), 2018 bytes, Estimated Time 00:09.")) << out;
  EXPECT_EQ(2u, FileArea.batch.size());
  // A file gone from the disk cannot be flagged.
  unlink("AREA/DOCS/DOC22.TXT");
  EXPECT_NE(std::string::npos, Run("FL DOC22.TXT").find("DOC22.TXT is Not Available Right Now."));
}

TEST_F(FileAreaTest, DownloadRulesRatiosAllowanceAndTime) {
  struct Case {
    int fileRatio, kRatio;
    int16_t downloads, uploads;
    double downK, upK;
    int32_t today, daily;
    int files;
    int64_t bytes;
    const char *refusal;  // the start of the answer, "" to go ahead
  } cases[] = {
      {0, 0, 50, 0, 5000, 0, 0, 9999999, 1, 4096, ""},  // no ratios
      {2, 0, 3, 2, 0, 0, 0, 9999999, 1, 4096, ""},      // 4 of 2 x 2 files
      {2, 0, 4, 2, 0, 0, 0, 9999999, 1, 4096, "Sorry, your Download/Upload File Ratio"},
      {0, 10, 0, 0, 96, 10, 0, 9999999, 1, 4096, ""},  // 100 K of 10 x 10
      {0, 10, 0, 0, 97, 10, 0, 9999999, 1, 4096, "Sorry, your Download/Upload K Ratio"},
      {0, 0, 0, 0, 0, 0, 1020, 1024, 1, 4096, ""},  // exactly the day's 1024 K
      {0, 0, 0, 0, 0, 0, 1021, 1024, 1, 4096, "Sorry, your Daily Download Limit of 1024K"},
      {2, 10, 9, 0, 999, 0, 9999, 1, 0, 4096, ""},  // free files only: no charge
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.refusal);
    Caller.DownloadFileRatio = c.fileRatio;
    Caller.DownloadKRatio = c.kRatio;
    Caller.User.DownloadCount = c.downloads;
    Caller.User.UploadCount = c.uploads;
    Caller.User.DownloadKTotal = c.downK;
    Caller.User.UploadKTotal = c.upK;
    Caller.User.DownloadKToday = c.today;
    Caller.DailyDownloadK = c.daily;
    std::string r = DownloadRefusal(1, c.bytes, c.files, c.files ? c.bytes : 0);
    EXPECT_EQ(0u, r.find(c.refusal)) << r;
    if (!*c.refusal) {
      EXPECT_EQ("", r);
    }
  }
  // A download that would outlast the minutes left is refused, free or not.
  Caller.DownloadFileRatio = Caller.DownloadKRatio = 0;
  Caller.DailyDownloadK = 9999999;
  Caller.User.DownloadKToday = 0;
  Connection.ConnectBps = 2400;
  int minutes = MinutesLeftQuietly();
  int64_t tooBig = static_cast<int64_t>(minutes + 1) * 60 * 240;
  EXPECT_EQ("Sorry, not Enough Time Left for this Download!", DownloadRefusal(1, tooBig, 0, 0));
}

TEST_F(FileAreaTest, DirectoryLevelRefusesTheDownload) {
  SystemConfig.CommandLevels["D"] = 0;
  Caller.User.SecurityLevel = 5;
  std::string out = Run("D ZMODEM.ZIP");
  EXPECT_NE(std::string::npos, out.find("Insufficient Security to Download ZMODEM.ZIP!")) << out;
  EXPECT_TRUE(FileArea.batch.empty());
  EXPECT_EQ(0, Caller.User.DownloadCount);
}

TEST(UploadNames, AreMadeSafeDosNames) {
  struct Case {
    const char *sent, *kept;
  } cases[] = {
      {"readme.txt", "README.TXT"},
      {"../../etc/passwd", "PASSWD"},
      {"C:\\DOS\\COMMAND.COM", "COMMAND.COM"},
      {"..", ""},
      {".", ""},
      {"...hidden", "HIDDEN"},
      {"/", ""},
      {"my file.tar.gz", "MY_FILE_.GZ"},
      {"\x01\x1b[2Jbad.txt", "___2JBAD.TXT"},
      {"verylongname.text", "VERYLONG.TEX"},
      {"name.", "NAME"},
      {"-rf", "-RF"},
      {"caf\x82.doc", "CAF_.DOC"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sent);
    std::string kept = SafeUploadName(c.sent);
    EXPECT_EQ(c.kept, kept);
    if (!kept.empty()) {
      EXPECT_TRUE(FileNameIsSound(kept));
    }
  }
}

TEST_F(FileAreaTest, FilesAreReachedInsideTheirDirectoryOnly) {
  std::vector<FileDirRecord> dirs = ConferenceFileDirs(0);
  ASSERT_EQ(2u, dirs.size());
  const FileDirRecord &util = dirs[0];
  EXPECT_NE("", FileOnDisk(util, "ZMODEM.ZIP"));
  EXPECT_NE("", FileOnDisk(util, "zmodem.zip"));  // any case on disk
  dir->Write("SECRET.TXT", "not for callers");
  ASSERT_EQ(0, symlink("../../SECRET.TXT", "AREA/UTIL/LINK.TXT"));
  mkdir("AREA/UTIL/SUB", 0755);
  for (const char *name : {"LINK.TXT", "..", ".", "SUB", "../DOCS/DOC1.TXT", "NOSUCH.ZIP", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ("", FileOnDisk(util, name));
  }
  // A damaged directory list: its bad records are skipped.
  std::string list = dir->Read("FILES.DIR");
  list[FILEDIR_RECORD_SIZE + 2] = 'x';  // DirId of record 1 no longer sound
  dir->Write("FILES.DIR", list + "short");
  EXPECT_EQ(1u, ConferenceFileDirs(0).size());
}

/* ------------------------------------------------------------ archives */

#include <archive.h>
#include <archive_entry.h>

#include "files/archive.h"

namespace {

/* A zip of the members (name, bytes), written with libarchive. */
std::string Zip(const std::vector<std::pair<std::string, std::string>> &members) {
  std::vector<char> buf(1 << 20);
  size_t used = 0;
  struct archive *a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_open_memory(a, buf.data(), buf.size(), &used);
  for (const auto &[name, bytes] : members) {
    struct archive_entry *e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_size(e, static_cast<la_int64_t>(bytes.size()));
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_write_header(a, e);
    archive_write_data(a, bytes.data(), bytes.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buf.data(), used);
}

}  // namespace

TEST_F(FileAreaTest, ArchivesAreListedTestedAndBounded) {
  dir->Write("GOOD.ZIP", Zip({{"READ.ME", "hello\n"}, {"SRC/MAIN.C", std::string(3000, 'c')}}));
  std::vector<ArchiveMember> members;
  bool more = false;
  ASSERT_EQ(ArchiveStatus::Sound, ListArchive("GOOD.ZIP", &members, &more));
  ASSERT_EQ(2u, members.size());
  EXPECT_EQ("SRC/MAIN.C", members[1].name);
  EXPECT_EQ(3000, members[1].size);
  EXPECT_EQ(ArchiveStatus::Sound, TestArchive("GOOD.ZIP"));

  // Cut in half: the listing or the test finds it damaged, never a crash.
  std::string good = dir->Read("GOOD.ZIP");
  dir->Write("CUT.ZIP", good.substr(0, good.size() / 2));
  EXPECT_EQ(ArchiveStatus::Damaged, TestArchive("CUT.ZIP"));
  // Forty megabytes of zeros in a few kilobytes: a bomb, stopped early.
  dir->Write("BOMB.ZIP", Zip({{"ZEROS", std::string(40 << 20, '\0')}}));
  EXPECT_EQ(ArchiveStatus::TooBig, TestArchive("BOMB.ZIP"));
  // A text or a program is no archive.
  dir->Write("PLAIN.TXT", "just text\r\n");
  EXPECT_EQ(ArchiveStatus::NotArchive, ListArchive("PLAIN.TXT", &members, &more));
  EXPECT_EQ(ArchiveStatus::NotArchive, TestArchive("PLAIN.TXT"));

  // VI shows the members of a listed archive, and the text of a text file.
  dir->Write("AREA/UTIL/ZMODEM.ZIP", good);
  std::string shown = Run("VI zmodem.zip");
  EXPECT_NE(std::string::npos, shown.find("Contents of ZMODEM.ZIP:"));
  EXPECT_NE(std::string::npos, shown.find("     3000"));
  EXPECT_NE(std::string::npos, shown.find("SRC/MAIN.C"));
  dir->Write("AREA/DOCS/DOC1.TXT", "Line one\r\nLine two\r\n");
  shown = Run("VI DOC1.TXT");
  EXPECT_NE(std::string::npos, shown.find("Line one\r\nLine two\r\n"));
  EXPECT_NE(std::string::npos, Run("VI OTHER.TXT").find("File Name Not Found!"));
}

TEST_F(FileAreaTest, TheMorePromptFlagsAndViews) {
  Caller.User.PageLength = 15;  // a prompt after 13 lines
  SystemConfig.CommandLevels["FL"] = 10;
  SystemConfig.CommandLevels["VI"] = 10;
  static const char *const PADDING[] = {"PAD1.TXT", "PAD2.TXT", "PAD3.TXT", "PAD4.TXT",  "PAD5.TXT",  "PAD6.TXT",
                                        "PAD7.TXT", "PAD8.TXT", "PAD9.TXT", "PAD10.TXT", "PAD11.TXT", "PAD12.TXT"};
  for (const char *name : PADDING) Add({name, "UTIL", "12/01/26", "padding", 0});
  // F at the prompt: names flagged, then the prompt again; Y goes on.
  std::string out = Run("F 1", "FZMODEM.ZIP\rY");
  EXPECT_NE(std::string::npos, out.find("More: (Y)es, (N)o, (C)ontinuous, (F)lag Files, (V)iew File? ")) << out;
  EXPECT_NE(std::string::npos, out.find("ZMODEM.ZIP (1010 bytes) Flagged."));
  EXPECT_EQ(1u, FileArea.batch.size());
  // Below FL's level the option is not offered, and F counts as Yes.
  SystemConfig.CommandLevels["FL"] = 100;
  ClearFileArea();
  out = Run("F 1", "F");
  EXPECT_NE(std::string::npos, out.find("More: (Y)es, (N)o, (C)ontinuous, (V)iew File? ")) << out;
  EXPECT_TRUE(FileArea.batch.empty());
}
