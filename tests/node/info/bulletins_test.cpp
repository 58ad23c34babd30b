// Bulletins (B): the list, numbers from the command line and the question,
// the security and password checks, the caller log lines.
#include "info/bulletins.h"

#include <gtest/gtest.h>

#include "conference/conference.h"
#include "infofixture.h"
#include "records/bulletin_record.h"
#include "terminal/termstate.h"

// Runs the B command with typed answers and checks the screen text and the caller log. SetUp names
// a menu and a data file for the conference but writes only the menu, so each test decides through
// WriteBulletins which records exist, or leaves the data file out. WriteBulletins makes a text
// file and a record for each bulletin; Run then takes the command line and, after it, the answers
// to the questions that follow.
class Bulletins : public InfoTest {
 protected:
  void SetUp() override {
    InfoTest::SetUp();
    Conference.CurrentConferenceRecord.BulletinMenuFile = "BLTMENU";
    Conference.CurrentConferenceRecord.BulletinDataFile = "BLT.DAT";
    dir->Write("BLTMENU", "The bulletin list\r\n");
  }
  struct Bulletin {
    std::string text;
    std::string password;
    int security;
  };
  // Bulletin n shows "Bulletin n: text" from the file BLTn.
  void WriteBulletins(const std::vector<Bulletin> &bulletins, const std::string &tail = "") {
    std::string data;
    for (size_t i = 0; i < bulletins.size(); i++) {
      // Bulletins are numbered from 1 and the vector from 0, so element 0 becomes BLT1 and is
      // shown by "B 1".
      std::string file = "BLT" + std::to_string(i + 1);
      dir->Write(file, "Bulletin " + std::to_string(i + 1) + ": " + bulletins[i].text + "\r\n");
      BulletinRecord r;
      r.BulletinFile = file;
      r.BulletinPassword = bulletins[i].password;
      r.BulletinSecurity = static_cast<int16_t>(bulletins[i].security);
      uint8_t raw[BULLETIN_RECORD_SIZE];
      EncodeBulletinRecord(r, raw);
      data.append(reinterpret_cast<const char *>(raw), sizeof raw);
    }
    // The tail follows the last whole record and stands for one that was only partly written.
    dir->Write("BLT.DAT", data + tail);
  }
  // Fits tests with exactly five bulletins; the others spell out their own range.
  const std::string prompt5 = "\r\nView Bulletins: (1-5), (L)ist, (Enter)=quit? ";
};

TEST_F(Bulletins, CommandLineWordsInOrderThenThePrompt) {
  WriteBulletins({{"one", "", 0}, {"two", "", 0}, {"three", "", 0}, {"four", "", 0}, {"five", "", 0}});
  // The list is not shown first when numbers were given; the prompt
  // follows them.
  EXPECT_EQ(
      "\r\nBulletin 2: two\r\n"
      "\r\nThe bulletin list\r\n"
      "\r\nBulletin 5: five\r\n" +
          prompt5 + "\r\n\r\n",
      Run("B 2 L 5", "\r"));
  // Showing the list with L leaves no log line; only the bulletins do.
  EXPECT_EQ((std::vector<std::string>{"Viewed Bulletin # 2", "Viewed Bulletin # 5"}), LogTexts());
}

TEST_F(Bulletins, WithoutArgumentsTheListAndTheQuestionUntilEnter) {
  WriteBulletins({{"one", "", 0}, {"two", "", 0}, {"three", "", 0}, {"four", "", 0}, {"five", "", 0}});
  // One answer can hold several words: both are worked off before the question is asked again.
  EXPECT_EQ("\r\nThe bulletin list\r\n" + prompt5 + "1 l\r\n" +
                "\r\nBulletin 1: one\r\n"
                "\r\nThe bulletin list\r\n" +
                prompt5 + "\r\n\r\n",
            Run("b", "1 l\r\r"));
}

TEST_F(Bulletins, OnlyWholeRecordsCountAndBadNumbersAreSaidOnce) {
  // 130 bytes: two bulletins and a torn third.
  WriteBulletins({{"one", "", 0}, {"two", "", 0}}, "\x01\x02");
  // The file is 130 = 2 * 64 + 2 bytes, so bulletin 3 does not exist. It is refused like 0, X and
  // -1, and the 2 after them is still shown.
  std::string out = Run("B 3 0 X -1 2", "\r");
  EXPECT_EQ(
      "Invalid Bulletin Number!\r\n"
      "Invalid Bulletin Number!\r\n"
      "Invalid Bulletin Number!\r\n"
      "Invalid Bulletin Number!\r\n"
      "\r\nBulletin 2: two\r\n"
      "\r\nView Bulletins: (1-2), (L)ist, (Enter)=quit? \r\n\r\n",
      out);
  EXPECT_EQ((std::vector<std::string>{"Viewed Bulletin # 2"}), LogTexts());
}

TEST_F(Bulletins, NoDataFileOrNoWholeRecord) {
  // The missing file has to come first, since the later rounds write BLT.DAT and it stays. The
  // cast gives the list one element type, which a bare nullptr beside string literals would not.
  for (const char *data : {static_cast<const char *>(nullptr), "", "short"}) {
    if (data) dir->Write("BLT.DAT", data);
    EXPECT_EQ("Sorry, no Bulletins are Available!\r\n\r\n", Run("B 1")) << (data ? data : "missing");
    // Without a number the list comes before the message; with one, only the message appears.
    EXPECT_EQ("\r\nThe bulletin list\r\nSorry, no Bulletins are Available!\r\n\r\n", Run("B"));
  }
  EXPECT_EQ("", Log());
}

TEST_F(Bulletins, BelowTheLevelTheDenialIsShownAndLoggedWithoutAPasswordQuestion) {
  // Level 20 is shown and 21 refused, so a level equal to the caller's own is enough. Bulletin 3
  // also has a password, which is not asked for because the level is checked first.
  WriteBulletins({{"one", "", 0}, {"two", "", 20}, {"three", "SECRET", 21}});
  EXPECT_EQ(
      "\r\nBulletin 2: two\r\n"
      "\r\nInsufficient Security to View Bulletin # 3!\r\n"
      "\r\nView Bulletins: (1-3), (L)ist, (Enter)=quit? \r\n\r\n",
      Run("B 2 3", "\r"));
  EXPECT_EQ((std::vector<std::string>{"Viewed Bulletin # 2", "Insufficient Security to View Bulletin # 3!"}),
            LogTexts());
}

TEST_F(Bulletins, PasswordsAreTakenInAnyCaseAndNeverShownOrLogged) {
  WriteBulletins({{"one", "Sesame", 0}, {"two", "OPEN DOOR", 0}});
  // Right in other cases (a password of two words given whole), then wrong.
  std::string out = Run("B 1 2 1", "sESAME\ropen door\rsesamf\r\r");
  // The comparison cuts one bell character out of the output, so its place is not checked. Were
  // there no bell, npos + 1 would wrap to 0, the output would be doubled and the test would fail.
  // The stars match the typed length: 6 for sESAME, 9 for "open door".
  EXPECT_EQ(
      "\r\nEnter Password (No Echo)? ******\r\nBulletin 1: one\r\n"
      "\r\nEnter Password (No Echo)? *********\r\nBulletin 2: two\r\n"
      "\r\nEnter Password (No Echo)? ******\r\nWrong Password!\r\n"
      "Insufficient Security to View Bulletin # 1!\r\n"
      "\r\nView Bulletins: (1-2), (L)ist, (Enter)=quit? \r\n\r\n",
      out.substr(0, out.find("\a")) + out.substr(out.find("\a") + 1));
  EXPECT_EQ((std::vector<std::string>{"Viewed Bulletin # 1", "Viewed Bulletin # 2", "Wrong Password!",
                                      "Insufficient Security to View Bulletin # 1!"}),
            LogTexts());
  // Covers the stored spelling, an upper-case form and the wrong guess, since a mistyped password
  // must not leak either.
  for (const char *secret : {"SESAME", "Sesame", "sesamf", "OPEN", "open"}) {
    EXPECT_EQ(std::string::npos, AllSent().find(secret)) << secret;
    EXPECT_EQ(std::string::npos, Log().find(secret)) << secret;
  }
  EXPECT_TRUE(Term.InputBuffer.empty());  // the answer is forgotten
}

TEST_F(Bulletins, AViewIsLoggedAlsoWhenTheCallerStopsIt) {
  WriteBulletins({{"one", "", 0}});
  std::string longText;
  for (int i = 0; i < 40; i++) longText += "line " + std::to_string(i) + "\r\n";
  // Replaces the one-line text that WriteBulletins just wrote, so it has to come after that call.
  // Forty lines are more than a page.
  dir->Write("BLT1", longText);
  // The n answers the More prompt and the Enter leaves the bulletin question.
  std::string out = Run("B 1", "n\r");
  EXPECT_NE(std::string::npos, out.find("More: (Y)es, (N)o"));
  EXPECT_EQ(std::string::npos, out.find("line 30"));
  EXPECT_EQ((std::vector<std::string>{"Viewed Bulletin # 1"}), LogTexts());
}

TEST_F(Bulletins, TheDispatcherRefusesCallersBelowTheCommandLevel) {
  WriteBulletins({{"one", "", 0}});
  // Puts the command above the caller's level, so it is refused before any bulletin is looked up,
  // and nothing is logged.
  SystemConfig.CommandLevels["B"] = 30;
  EXPECT_EQ("\r\nInsufficient Security for Command!\r\n\r\n", Run("B 1"));
  EXPECT_EQ("", Log());
}
