// The BBS listing (BB): the file edits on a small file, and the command's
// add, delete, modify and list dialogues.
#include "info/bbslist.h"

#include <gtest/gtest.h>

#include "infofixture.h"
#include "platform/files.h"
#include "terminal/termstate.h"

// Checks a phone list kept as fixed-size records, at two levels. The first three tests call the
// record functions directly on an open file; the later ones mostly type answers to the BB command
// and compare the screen text and the file it leaves. Store encodes records into BBSLIST.DAT, Open
// gives the record functions a handle on that file, and Entries decodes it again, so expected
// results are plain lists of strings in file order.
static BbsListRecord Entry(const std::string &name, const std::string &phone, const std::string &software = "",
                           const std::string &bps = "") {
  return BbsListRecord{name, phone, software, bps};
}

class BbsList : public InfoTest {
 protected:
  // The tail goes after the last whole record, so a test can leave a file whose size is no
  // multiple of BBSLIST_RECORD_SIZE.
  void Store(const std::vector<BbsListRecord> &entries, const std::string &tail = "") {
    std::string bytes;
    for (const BbsListRecord &r : entries) {
      uint8_t raw[BBSLIST_RECORD_SIZE];
      EncodeBbsListRecord(r, raw);
      bytes.append(reinterpret_cast<const char *>(raw), sizeof raw);
    }
    dir->Write("BBSLIST.DAT", bytes + tail);
  }
  // Name/phone of every entry in file order.
  std::vector<std::string> Entries() {
    std::vector<std::string> out;
    std::string bytes = dir->Read("BBSLIST.DAT");
    // The bound skips a partial record at the end, so stray bytes never show in the result; tests
    // that care about them compare the file size as well.
    for (size_t at = 0; at + BBSLIST_RECORD_SIZE <= bytes.size(); at += BBSLIST_RECORD_SIZE) {
      BbsListRecord r;
      DecodeBbsListRecord(reinterpret_cast<const uint8_t *>(bytes.data() + at), &r);
      // Empty fields keep their slash: name C with phone 3 and nothing else reads C/3//.
      out.push_back(r.Name + "/" + r.Phone + "/" + r.Software + "/" + r.MaxBps);
    }
    return out;
  }
  // Returns void because ASSERT_EQ needs that, so the handle comes back through the pointer. A
  // failed assertion leaves only this helper, not the test that called it.
  void Open(DosFile *f) {
    ASSERT_EQ(0, FileOpen(f, "BBSLIST.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE));
  }
  const std::string menu = "BBS List: (A)dd, (D)elete, (M)odify, (L)ist, (Enter)=quit? ";
};

using Strings = std::vector<std::string>;

TEST_F(BbsList, DeletingMovesTheLastEntryIntoTheGap) {
  struct Case {
    int entries;
    // Counted from 0. Deleting 0 of A, B, C puts C in the first slot and leaves C, B; deleting 2,
    // the last, only shortens the file.
    long deleted;
    Strings after;
  } cases[] = {
      {3, 0, {"C/3//", "B/2//"}},
      {3, 1, {"A/1//", "C/3//"}},
      {3, 2, {"A/1//", "B/2//"}},
      {1, 0, {}},
  };
  for (const Case &c : cases) {
    std::vector<BbsListRecord> all = {Entry("A", "1"), Entry("B", "2"), Entry("C", "3")};
    // Cuts the three entries down to the first ones, so the case with 1 stores A alone.
    all.resize(static_cast<size_t>(c.entries));
    Store(all);
    DosFile f;
    Open(&f);
    EXPECT_EQ(0, DeleteBbsEntry(&f, c.deleted));
    // One entry is gone, so the highest position left is entries - 2. With 3 entries this asks for
    // 2 of a file of 2; with 1 it asks for 0 of an empty file.
    EXPECT_EQ(-1, DeleteBbsEntry(&f, c.entries - 1));  // beyond the end now
    FileClose(&f);
    EXPECT_EQ(c.after, Entries()) << c.entries << " " << c.deleted;
    // The exact size shows that the file was cut by a whole record, which Entries alone would not
    // prove.
    EXPECT_EQ(static_cast<long>(c.after.size() * BBSLIST_RECORD_SIZE), dir->Size("BBSLIST.DAT"));
  }
}

TEST_F(BbsList, TheKeyIsComparedExactlyAndATornTailIsOverwritten) {
  Store({Entry("A", "555-0100"), Entry("B", "555 0100"), Entry("C", "ab-1")}, "torn");
  DosFile f;
  Open(&f);
  // The four bytes of "torn" are no whole record and do not count.
  EXPECT_EQ(3, BbsEntryCount(&f));
  EXPECT_EQ(0, FindBbsByPhone(&f, "555-0100"));
  EXPECT_EQ(1, FindBbsByPhone(&f, "555 0100"));
  // The stored number is ab-1, so a difference in case alone is enough to miss it. The next line
  // does the same for punctuation.
  EXPECT_EQ(-1, FindBbsByPhone(&f, "AB-1"));
  EXPECT_EQ(-1, FindBbsByPhone(&f, "5550100"));
  EXPECT_EQ(-1, FindBbsByPhone(&f, ""));
  // The new record starts at the end of the third whole one, over the torn bytes. Placed after
  // them it would be misaligned, and the size below would be four bytes more.
  EXPECT_EQ(0, AppendBbsEntry(&f, Entry("D", "4")));
  FileClose(&f);
  EXPECT_EQ((Strings{"A/555-0100//", "B/555 0100//", "C/ab-1//", "D/4//"}), Entries());
  EXPECT_EQ(4L * BBSLIST_RECORD_SIZE, dir->Size("BBSLIST.DAT"));
}

TEST_F(BbsList, TheSearchReadsPastOneChunk) {
  std::vector<BbsListRecord> many;
  // Each phone number is the entry's own position, so the number searched for is also the result
  // expected.
  for (int i = 0; i < BBS_LIST_CHUNK_ENTRIES + 5; i++) many.push_back(Entry("B", std::to_string(i)));
  Store(many);
  DosFile f;
  Open(&f);
  // The last entry of the first chunk, then the last entry of the file, which is found only if
  // positions carry on over the chunk boundary.
  EXPECT_EQ(BBS_LIST_CHUNK_ENTRIES - 1, FindBbsByPhone(&f, std::to_string(BBS_LIST_CHUNK_ENTRIES - 1)));
  EXPECT_EQ(BBS_LIST_CHUNK_ENTRIES + 4, FindBbsByPhone(&f, std::to_string(BBS_LIST_CHUNK_ENTRIES + 4)));
  FileClose(&f);
}

TEST_F(BbsList, AddAsksTheFourFieldsAndAppends) {
  // The answers are name, phone and software, an empty Enter for the BPS rate, and a last Enter
  // that quits the menu. Only name and phone are required.
  std::string out = Run("BB", "a\rThe Board\r555-0123\rTarnwick\r\r\r");
  EXPECT_EQ("\r\n" + menu +
                "a\r\n\r\n"
                "                 (                                        )\r\n"
                "        BBS Name? The Board\r\n"
                "                 (             )\r\n"
                "BBS Phone Number? 555-0123\r\n"
                "                 (          )\r\n"
                "    BBS Software? Tarnwick\r\n"
                "                 (          )\r\n"
                "    Max BPS Rate? \r\n"
                "BBS Added to BBS Listing!\r\n\r\n" +
                menu + "\r\n\r\n",
            out);
  EXPECT_EQ((Strings{"The Board/555-0123/Tarnwick/"}), Entries());
}

TEST_F(BbsList, AddRefusesAnEmptyNameOrPhoneAndADuplicateNumber) {
  Store({Entry("Old", "555-0100")});
  // Empty name, empty phone, the same number, the number in another form.
  Run("BB", "A\r\rA\rNew\r\rA\rNew\r555-0100\rA\rNew\r555-0100 \r\r");
  // All four attempts left the file alone, the last one too: a blank after the number does not
  // make it a new one.
  EXPECT_EQ((Strings{"Old/555-0100//"}), Entries());
  // A refused number leads straight back to the menu without asking for software or rate, so a
  // single Enter is left to quit.
  std::string out = Run("BB", "A\rNew\r555-0100\r\r");
  EXPECT_NE(std::string::npos,
            out.find("555-0100\r\n\r\nThat phone number already exists in the BBS Listing!\r\n\r\n"));
  // The dot makes this a different key from 555-0100, since numbers are compared as text.
  Run("BB", "A\rNew\r555.0100\r\r\r\r");
  EXPECT_EQ((Strings{"Old/555-0100//", "New/555.0100//"}), Entries());
}

TEST_F(BbsList, DeleteByNumberOrTellThatThereIsNone) {
  Store({Entry("A", "1"), Entry("B", "2"), Entry("C", "3")});
  // Three deletes: an entry that exists, a number that does not, and an empty number, which
  // returns to the menu. The last Enter quits.
  std::string out = Run("BB", "d\r1\rD\r9\rD\r\r\r");
  EXPECT_NE(std::string::npos, out.find("Phone Number of BBS to Delete? 1\r\n\r\n" + menu));  // no message
  EXPECT_NE(std::string::npos,
            out.find("Phone Number of BBS to Delete? 9\r\n\r\nBBS does not exist in BBS Listing!\r\n\r\n"));
  EXPECT_EQ((Strings{"C/3//", "B/2//"}), Entries());
}

TEST_F(BbsList, ModifyKeepsOrChangesTheFieldsAndTheNumberStaysUnique) {
  Store({Entry("A", "1", "Soft", "2400"), Entry("B", "2")});
  // Keep name and number (Enter takes the shown value), change the rest.
  Run("BB", "M\r1\r\r\rNewSoft\r9600\r\r");
  // Keeping number 1 is accepted although the file already holds it: an entry is no duplicate of
  // itself.
  EXPECT_EQ((Strings{"A/1/NewSoft/9600", "B/2//"}), Entries());
  // Another entry's number is refused and asked again.
  std::string out = Run("BB", "M\r1\rAA\r2\r3\r\r\r\r");
  // Number 2 belongs to B, so the question comes again and takes 3. Two Enters then keep NewSoft
  // and 9600, and the last one quits.
  EXPECT_NE(std::string::npos, out.find("That phone number already exists in the BBS Listing!\r\n"));
  EXPECT_NE(std::string::npos, out.find("BBS updated in BBS Listing!\r\n\r\n"));
  EXPECT_EQ((Strings{"AA/3/NewSoft/9600", "B/2//"}), Entries());
  // A number that is no entry's.
  out = Run("BB", "M\r7\r\r");
  EXPECT_NE(std::string::npos,
            out.find("Phone Number of BBS to Modify? 7\r\n\r\nBBS does not exist in BBS Listing!\r\n\r\n"));
}

TEST_F(BbsList, ListShowsColumnsAndStopsAtTheMorePrompt) {
  // The $CLS$ in the second name must come out as plain text. Its empty software and rate are
  // padded with blanks, which keeps the name in its column.
  Store({Entry("The Board", "555-0123", "Tarnwick", "38400"), Entry("$CLS$ Board", "1", "", "")});
  std::string out = Run("BB", "L\r\r");
  EXPECT_EQ("\r\n" + menu +
                "L\r\n\r\n"
                "Phone Number  Software   BPS Rate   Name\r\n"
                "------------- ---------- ---------- ----------------------------------------\r\n"
                "555-0123      Tarnwick   38400      The Board\r\n"
                "1                                   $CLS$ Board\r\n"
                "\r\n" +
                menu + "\r\n\r\n",
            out);

  // 24-line pages: the headings count, the prompt comes after 20 entries.
  std::vector<BbsListRecord> many;
  for (int i = 0; i < 30; i++) many.push_back(Entry("Board " + std::to_string(i), std::to_string(1000 + i)));
  Store(many);
  out = Run("BB", "L\rn\r\r");
  EXPECT_NE(std::string::npos, out.find("Board 19\r\nMore: (Y)es, (N)o, (C)ontinuous, (F)lag Files, (V)iew File? "));
  EXPECT_EQ(std::string::npos, out.find("Board 20"));
  // Stopping at the prompt also resets the line count, so the next output starts a full page.
  EXPECT_EQ(0, Term.LineCount);
}

TEST_F(BbsList, AnEmptyListShowsTheHeadingsOnly) {
  std::string out = Run("BB", "L\r\r");
  // The rule under the headings is followed directly by the blank line and the menu, with no entry
  // between.
  EXPECT_NE(std::string::npos, out.find("---\r\n\r\n" + menu));
  EXPECT_EQ(0, dir->Size("BBSLIST.DAT"));  // made by the command
}

TEST_F(BbsList, AFileThatCannotBeOpenedIsFatal) {
  // The directory is missing too, so creating the file fails as well as opening it.
  SystemConfig.BbsListPath = "NO/SUCH/DIR/BBSLIST.DAT";
  Type("BB\r");
  EXPECT_EQ(3, ExitCodeOf([] { DispatchOneCommand(); }));
  EXPECT_NE(std::string::npos, dir->Read("TARN.ERR").find("Cannot Open BBS Listing Data File"));
}

TEST_F(BbsList, AChangeHoldsTheEditLockOnlyWhileItWrites) {
  Store({Entry("A", "1"), Entry("B", "2")});
  DosFile other;  // another node's open of the listing
  Open(&other);
  // Held by the other node: the change waits for it a few seconds, then
  // goes ahead rather than hang the caller.
  ASSERT_EQ(0, FileLockRegion(&other, BBSLIST_EDIT_LOCK_OFFSET, 1));
  int64_t before = MonotonicMs();
  Run("BB", "D\r1\r\r");
  // The lower bound proves that the command really waited for the lock; the entry is deleted all
  // the same.
  EXPECT_GE(MonotonicMs() - before, 4000);
  EXPECT_EQ((Strings{"B/2//"}), Entries());
  // Must be released here, or the second delete would wait as the first did and exceed its one
  // second.
  FileUnlockRegion(&other, BBSLIST_EDIT_LOCK_OFFSET, 1);
  // Free again once the change is written.
  before = MonotonicMs();
  Run("BB", "D\r2\r\r");
  EXPECT_LT(MonotonicMs() - before, 1000);
  // The other handle gets the lock at once only if the command gave it back after writing.
  EXPECT_EQ(0, FileLockRegion(&other, BBSLIST_EDIT_LOCK_OFFSET, 1));
  FileClose(&other);
  EXPECT_EQ(0, dir->Size("BBSLIST.DAT"));
}
