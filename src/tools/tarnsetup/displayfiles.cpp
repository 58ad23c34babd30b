/*
** displayfiles.cpp -- the content of the display files and help files.
**
** A Screen collects one file in both variants at once: every piece of
** text goes to both, colours only to the graphics variant, frames as
** ASCII in the plain one and as code page 437 lines in the other.  So the
** two variants can never say different things.
*/
#include "displayfiles.h"

#include <cstdio>
#include <cstring>

#include "records/config.h"

namespace {

/* Colours (SGR sequences): each resets first, so a line never inherits a
** colour the caller's terminal kept from elsewhere. */
const char *const FRAME = "\x1b[0;1;34m";  /* bright blue */
// TITLE and KEY hold the same sequence under two names, so headings and command letters can be
// recoloured apart. Text and Split compare these pointers, not their characters; should the two
// differ as pointers, a change between them only repeats the same sequence.
const char *const TITLE = "\x1b[0;1;33m";  /* yellow: headings */
const char *const BODY = "\x1b[0;37m";     /* white */
const char *const BRIGHT = "\x1b[0;1;37m"; /* bright white */
const char *const KEY = "\x1b[0;1;33m";    /* command letters */
const char *const LABEL = "\x1b[0;36m";    /* what a command does */
const char *const HINT = "\x1b[0;32m";     /* how to use the screen */
// Done alone writes this one. It is not passed as a text colour, so colour_ does not hold it.
const char *const RESET = "\x1b[0m";

constexpr int WIDTH = 78; /* columns used; one spare keeps terminals from wrapping */

// Each screen function below builds one local Screen, fills it from top to bottom and returns what
// Done gives. Both buffers only grow at the end, and End, Verbatim and Paragraph close their lines
// in both at once, so the variants have the same number of lines as long as the strings given to
// Text and Split hold no line ends of their own.
class Screen {
 public:
  /* Text without a line end, in a colour of the graphics variant. */
  void Text(const char *colour, const std::string &s) {
    plain_ += s;
    // The colour is written only when it changes. In a menu cell, FRAME, KEY, FRAME, LABEL gives
    // four sequences, while two HINT lines in a row share one. The test compares addresses, so
    // callers pass the named constants above.
    if (colour != colour_) {
      graphics_ += colour;
      colour_ = colour;
    }
    graphics_ += s;
  }
  /* Different text in the two variants (frames, bullets). */
  void Split(const char *colour, const std::string &plain, const std::string &graphics) {
    // The caller must give both strings the same width in columns, or what follows on the line
    // starts at a different place in each variant.
    plain_ += plain;
    if (colour != colour_) {
      graphics_ += colour;
      colour_ = colour;
    }
    graphics_ += graphics;
  }
  // Ends the line after dropping its trailing blanks, such as the padding of a left menu cell with
  // nothing to its right. The trimming stops at the line end before it, so it cannot reach into an
  // earlier line. The colour stays in force: a next line in the same colour gets no new sequence.
  void End() {
    while (!plain_.empty() && plain_.back() == ' ') plain_.pop_back();
    while (!graphics_.empty() && graphics_.back() == ' ') graphics_.pop_back();
    plain_ += "\n";
    graphics_ += "\n";
  }
  void Line(const char *colour, const std::string &s) {
    Text(colour, s);
    End();
  }
  // At the start of a line there is nothing to trim, so this adds one empty line. After unfinished
  // text it would only end that line.
  void Blank() { End(); }

  /* A full-width rule: '=' or '-' plain, double or single line graphics. */
  void Rule(bool heavy) {
    // 0xCD and 0xC4 are single code page 437 bytes, so the graphics rule is also WIDTH columns
    // wide. They are not UTF-8, and the graphics text must not be converted as if it were.
    Split(FRAME, std::string(WIDTH, heavy ? '=' : '-'), std::string(WIDTH, heavy ? '\xCD' : '\xC4'));
    End();
  }

  /* A title between two rules. */
  void Heading(const std::string &title) {
    Rule(true);
    // Two columns in both variants, a small block and a blank against two blanks, so the title
    // starts in the same column. It carries FRAME; the title then switches to TITLE.
    Split(FRAME, "  ", "\xFE ");
    Line(TITLE, title);
    Rule(true);
  }

  /* Lines of text, each indented by two blanks. */
  void Paragraph(const char *colour, const std::string &text) {
    // Splits at '\n'. "ab\n\ncd" gives "ab" from 0, an empty line from 3 and "cd" from 4. A line
    // end at the very end of the text adds no empty line, since start then equals the size, and an
    // empty text writes nothing.
    size_t start = 0;
    while (start < text.size()) {
      size_t nl = text.find('\n', start);
      if (nl == std::string::npos) nl = text.size();
      std::string line = text.substr(start, nl - start);
      // Text with CR LF line ends loses the CR here, so the output has LF alone and a line holding
      // just a CR counts as empty.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // An empty line goes straight to End, which spares the graphics variant a colour change for
      // a line that shows nothing.
      if (line.empty()) {
        End();
      } else {
        Line(colour, "  " + line);
      }
      // For a last line without '\n', nl was set to the text's size, so start lands one past it
      // and the loop ends.
      start = nl + 1;
    }
  }

  /* A text as the sysop wrote it: lines kept exactly, no indent. */
  void Verbatim(const std::string &text) {
    std::string t = text;
    // A missing last line end is added, so a rule that follows starts on a line of its own: "Hi"
    // becomes "Hi\n". An empty text stays empty and adds no line.
    if (!t.empty() && t.back() != '\n') t += '\n';
    // The empty text is there for its colour: it switches the graphics variant to BODY when
    // another colour is in force, and adds no characters to the plain one.
    Text(BODY, "");
    plain_ += t;
    graphics_ += t;
  }

  // Call this once, as the last step. It leaves colour_ as it was, so text added later in the same
  // colour would follow the reset without a sequence of its own. The plain variant gets no escape
  // sequence here or anywhere else in the class.
  DisplayVariants Done() {
    graphics_ += RESET;
    return {plain_, graphics_};
  }

 private:
  std::string plain_, graphics_;
  // The colour last written to graphics_, or null before the first one, which makes the first text
  // write its sequence whatever its colour. It points to one of the constants above and is not
  // owned.
  const char *colour_ = nullptr;
};

// Fills up with blanks on the right but does not cut: "Bulletins" at width 30 gets 21 blanks, a
// longer text comes back whole. The size is tested first because the subtraction is unsigned and
// would wrap to a huge count.
std::string Pad(const std::string &s, size_t width) {
  return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

// The same rule with the blanks in front, for number columns: "7" and "12" at width 4 get three
// and two blanks, so their last digits line up.
std::string RightAlign(const std::string &s, size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

}  // namespace

/* --------------------------------------------------------- the screens */

const SystemScreenRow SYSTEM_SCREENS[] = {
    {"Welcome", "WelcomeFile", "WELCOME", "Welcome to $BBSNAME$",
     "You have reached $BBSNAME$, node $NODENUM$, running $BBSVERSION$.\n"
     "Your sysop is $SYSOPNAMEM$.  It is $CURRENTTIME$ on $CURRENTDATE$, and\n"
     "$CALLERNUM$ calls have been answered so far.\n"
     "\n"
     "Callers who have been here before: type your name and your password.\n"
     "New callers: type the name you want to be known by; you will be asked\n"
     "whether you want to register."},
    {"Goodbye", "GoodbyeFile", "GOODBYE", "Thank you for calling $BBSNAME$",
     "Goodbye, $FIRSTNAMEM$, and thank you for calling.\n"
     "You used $MINSUSED$ minutes today.  We hope to see you again soon!"},
    {"NewUser", "NewUserInfoFile", "NEWUSER", "New caller registration",
     "Welcome, newcomer!  Registering takes a minute: you will be asked for\n"
     "your city, your phone numbers and a password.\n"
     "\n"
     "Your password is never stored as you type it, and nobody can read it,\n"
     "the sysop included.  Still, choose one you do not use anywhere else.\n"
     "\n"
     "Registered callers start at security level $SEC$ with $MINSPERDAY$ minutes a\n"
     "day.  The sysop, $SYSOPNAMEM$, may raise that once you have settled in."},
    {"NoNewUsers", "NoNewUsersFile", "NONEWUSR", "New callers are not accepted",
     "Sorry, $BBSNAME$ does not register new callers at this time.\n"
     "If you know the sysop, $SYSOPNAMEM$, ask for an account to be set up."},
    {"Refused", "RefusedRegistrationFile", "REFUSED", "Not registered",
     "You chose not to register.  That is fine: you are welcome to call\n"
     "again whenever you like."},
    {"Expired", "ExpiredFile", "EXPIRED", "Your subscription has expired",
     "$FIRSTNAMEM$, your subscription ended on $EXPIREDATE$.  You can still use\n"
     "the system, with the access of an expired subscription.\n"
     "Leave a message to $SYSOPNAMEM$ to renew it."},
    {"LimitedAccess", "LimitedAccessFile", "LIMITED", "Limited access node",
     "This node is reserved for callers of a higher security level.\n"
     "Please call another node of $BBSNAME$."},
    {"Birthday", "BirthdayFile", "BIRTHDAY", "Happy birthday, $FIRSTNAMEM$!",
     "Everybody at $BBSNAME$ wishes you a very happy birthday.\n"
     "Enjoy your day, and your call!"},
};
// Counted here because the header declares the array without a size, so sizeof works only after
// the full table. A new row is counted by itself.
const int SYSTEM_SCREEN_COUNT = static_cast<int>(sizeof SYSTEM_SCREENS / sizeof SYSTEM_SCREENS[0]);

// The match is exact, upper and lower case included. The pointer leads into the static table, so
// it stays valid for the whole run and the caller must not free it.
const SystemScreenRow *FindSystemScreen(const std::string &key) {
  for (const SystemScreenRow &x : SYSTEM_SCREENS)
    if (key == x.key) return &x;
  return nullptr;
}

std::string SystemScreenKeyList() {
  std::string list;
  // The list is still empty at the first row, so only the later keys get a comma in front. The
  // keys come in table order, and a new row appears here without further work.
  for (const SystemScreenRow &x : SYSTEM_SCREENS) list += std::string(list.empty() ? "" : ", ") + x.key;
  return list;
}

// The heading is the row's title in either case; custom replaces only the text below it.
DisplayVariants SystemScreen(const SystemScreenRow &screen, const std::string *custom) {
  Screen s;
  s.Heading(screen.title);
  // Null and empty differ: null brings the standard text, while a pointer to an empty string
  // leaves just the heading.
  if (custom) {
    s.Verbatim(*custom);
  } else {
    // Only the standard text gets an empty line above and below. A custom text brings its own
    // spacing, which Verbatim keeps.
    s.Blank();
    s.Paragraph(BODY, screen.text);
    s.Blank();
  }
  // Only the welcome screen closes with a thin rule. The key is turned into a std::string so that
  // == compares the characters and not two addresses. Both branches above end their last line, so
  // the rule begins in the first column.
  if (std::string(screen.key) == "Welcome") s.Rule(false);
  return s.Done();
}

/* ------------------------------------------------------ command words */

const CommandWord COMMAND_WORDS[] = {
    {"A", false, "Back to the Main Board", "A takes you back to the Main Board (conference 0) from any conference.",
     false},
    {"B", false, "Bulletins",
     "B lists the bulletins of this conference and asks which to read.\n"
     "Give the numbers at once to read them without the list: B 1 3 reads\n"
     "bulletins 1 and 3.  B L shows the list again.",
     false},
    {"BB", false, "BBS listing",
     "BB opens the listing of other boards, kept by the callers themselves:\n"
     "(A)dd a board, (D)elete or (M)odify one by its phone number, or (L)ist\n"
     "them all.",
     false},
    {"BI", false, "Bidirectional transfer",
     "BI sends and receives files at the same time, with a protocol that\n"
     "can do both.  None of the protocols here can, and BI says so.",
     false, NOT_BUILT},
    {"C", true, "Change terminal type",
     "C tells the system what your terminal can show: plain text,\n"
     "black-and-white ANSI or colour ANSI.",
     false},
    {"CH", false, "Node chat",
     "CH (or NO, CHAT, NODE) talks with the callers on the other nodes, in\n"
     "the main channel or in a numbered channel of its own.",
     false},
    {"NO", false, "Node chat", "NO is another word for CH: chat with the callers on the other nodes.", false},
    {"CHAT", false, "Node chat", "CHAT is another word for CH: chat with the callers on the other nodes.", false},
    {"NODE", false, "Node chat", "NODE is another word for CH: chat with the callers on the other nodes.", false},
    {"D", false, "Download files",
     "D sends files to you: D NAME.ZIP at once, D alone the files you flagged\n"
     "(FL) or those you name.  Your protocol (T) is used, or asked for.",
     false},
    {"DO", false, "Open a door",
     "DO (or OP, DOOR, OPEN) lists the doors of this conference and opens one:\n"
     "DO 2 opens door 2, DO TR the first door whose name holds TR.  You can\n"
     "also type a door's name at the command prompt.",
     false},
    {"OP", false, "Open a door", "OP is another word for DO: open a door of this conference.", false},
    {"DOOR", false, "Open a door", "DOOR is another word for DO: open a door of this conference.", false},
    {"OPEN", false, "Open a door", "OPEN is another word for DO: open a door of this conference.", false},
    {"E", false, "Enter a message",
     "E writes a new message in this conference: to ALL or to a user, with a\n"
     "subject, public or private.  ANSI callers may write in the full-screen\n"
     "editor (W sets it); others type numbered lines.  E MARY JONES writes to\n"
     "her at once.",
     false},
    {"ED", false, "Edit file entries",
     "ED NAME edits a file's entry: its description, the free and delete\n"
     "marks, and the directory it is in.",
     false},
    {"F", false, "File directories",
     "F lists the file directories of this conference and asks which to show:\n"
     "F 1 lists directory 1, F 1 2 two of them, F A all of them.",
     false},
    {"FL", false, "Flag files",
     "FL flags files for download: FL NAME.ZIP, or FL *.TXT for all that\n"
     "match.  The list shows their sizes and the time a download takes.  At\n"
     "a More prompt, (F)lag Files does the same without leaving the listing.",
     false},
    {"G", false, "Goodbye",
     "G ends your call: you see the goodbye screen and the line is hung up.\n"
     "Your time and settings are saved first.",
     false},
    {"I", false, "Welcome or news again",
     "I shows the welcome screen or this conference's news again:\n"
     "I W for the welcome screen, I N for the news.",
     false},
    {"J", false, "Join a conference",
     "J moves you to another conference: J 2 by its number, J RETRO by a part\n"
     "of its name, J + and J - for the next and the previous number.\n"
     "J alone shows the list of conferences first.",
     false},
    {"K", false, "Kill a message", "K deletes a message you wrote or one written to you: K 25.", false},
    {"L", false, "Locate files", "L finds files by name, with the wildcards * and ?: L *.ZIP, L DOC?.TXT.", false},
    {"M", false, "Message scan choice",
     "M chooses the conferences your message scans include, one Yes/No\n"
     "question each or all of them in a grid.",
     false},
    {"N", false, "New files",
     "N lists the files that are new since your last look, or since a date:\n"
     "N 12/01/26.",
     false},
    {"O", false, "Comment to the sysop",
     "O writes a private message to the sysop.  It goes to the main\n"
     "conference, whichever conference you are in.",
     false},
    {"P", false, "Page the sysop",
     "P calls the sysop to a chat.  Between $SYSOPSTART$ and $SYSOPEND$ the\n"
     "sysop's console rings; outside those hours only when the page bell is on.",
     false},
    {"Q", false, "Questionnaires",
     "Q lists the questionnaires of this system; choose one by its number,\n"
     "or give it at once: Q 1.  Your answers go to the sysop.",
     false},
    {"QWK", false, "Offline mail (QWK)",
     "QWK D sends you a packet of the new messages in the conferences you\n"
     "scan (M), for your offline mail reader; your last-read pointers move\n"
     "once you say it arrived whole.  QWK U takes your reader's packet of\n"
     "replies (the .REP file) and enters its messages, or none of them\n"
     "when one cannot be entered; a packet sent again enters only the\n"
     "messages that did not get in the first time.",
     false},
    {"R", false, "Read messages",
     "R reads the messages of this conference: R 25 one message, R 25+ and\n"
     "R 25- on from it up or down, R + the new ones, R Y those to you, R F\n"
     "yours, R S text those that hold a text (& and | join words), R T the\n"
     "thread of the message read last.  Between messages: (N)ext, (P)rev,\n"
     "(A)gain, (R)eply, (Q)uote, (K)ill, (T)hread, (S)top, or a number.",
     false},
    {"RE", false, "Reply to a message", "RE answers a message: RE 25, or RE alone for the one you read last.", false},
    {"S", false, "Scan for messages",
     "S lists the headers of messages, one line each, with the forms of R:\n"
     "S 1+, S Y, S S modem.",
     false},
    {"T", true, "Transfer protocol",
     "T sets your default file transfer protocol.  T Z chooses protocol Z at\n"
     "once; T alone shows the protocols.",
     false},
    {"TI", false, "Time bank",
     "TI keeps minutes of today's time in the time bank for another day, or\n"
     "takes them out again.  The bank holds only so many minutes.",
     false},
    {"U", false, "Upload files",
     "U receives files from you into this conference's upload directory.\n"
     "Each file is checked, then you describe it in up to five lines.",
     false},
    {"US", false, "User list",
     "US lists the users of this system.  Give a text to list only the names\n"
     "that hold it, and a conference to list only its members.",
     false},
    {"V", false, "Voting booth",
     "V opens the voting booth: choose a topic by its number and vote once;\n"
     "then, and whenever you look again, you see how everyone voted.",
     false},
    {"VI", false, "View a file",
     "VI NAME shows what an archive holds (ZIP, 7Z, RAR, LHA, TAR and more)\n"
     "or the text of a text file.  At a More prompt, (V)iew File does the same.",
     false},
    {"W", false, "Write your settings",
     "W changes your settings: terminal type, phone numbers, city, birth date,\n"
     "page length, password, editor and screen options.",
     false},
    {"WH", false, "Who is on line", "WH (or WHO) shows who is on each node and what they are doing.", false},
    {"WHO", false, "Who is on line", "WHO is another word for WH: who is on each node.", false},
    {"X", false, "Expert mode",
     "X switches expert mode on or off.  Experts see no menu before the\n"
     "prompt and no pause after a command.",
     false},
    {"Y", false, "Your mail",
     "Y counts the new messages to you in the conferences you scan (chosen\n"
     "with M) and offers to read them.  It also runs when you log on.",
     false},
    {"Z", false, "Search descriptions",
     "Z searches the names and descriptions of the files: words joined by &\n"
     "(and), | (or) and parentheses, Z MODEM & (DOS | UNIX).",
     false},
    {"?", true, "Help on a command",
     "? shows the menu and asks which command to explain.  Type the command's\n"
     "word, or press Enter to go back to the prompt.",
     false},
    {"1", false, "View a caller log", "1 shows a node's caller log, the newest lines first.", true},
    {"2", false, "Run a command",
     "2 runs one command of the system's shell: 2 ls runs ls at once, 2 alone\n"
     "asks for the command.",
     true},
    {"3", false, "Message maintenance",
     "3 checks a conference's message base or packs it: killed messages leave\n"
     "it, and the numbers stay unless you ask for new ones.  3 1 works on\n"
     "conference 1.",
     true},
    {"4", false, "View a text file",
     "4 shows any text file by its path: 4 /var/log/syslog.  It is shown as\n"
     "named, without the graphics or security variants.",
     true},
    {"5", false, "Page bell on or off",
     "5 switches this node's page bell on or off; the setting is kept when\n"
     "the node starts again.",
     true},
    {"6", false, "Quick file editor",
     "6 finds a file by its name in a directory (6 UTIL ZMODEM.ZIP, or\n"
     "asked) and shows its record.  D asks each description line again\n"
     "(Enter keeps it, a lone . blanks it), M moves the file and its record\n"
     "to another directory, K deletes it from the file base and asks apart\n"
     "whether the file goes from the disk too, S saves, Q leaves it as it\n"
     "was.  Only what you change is saved, safely while other nodes list or\n"
     "send the file.",
     true},
    {"7", false, "Remote shell",
     "7 opens a shell on the system for a caller on the line (not at the\n"
     "local console).",
     true},
    {"8", false, "Log off another node", "8 logs off the caller of another node, or locks him out and logs him off.",
     true},
    {"9", false, "Quick user editor",
     "9 finds a caller by name or record number (9 JOHN SMITH, 9 12) and\n"
     "shows his record: city, level, expiration, minutes used today, time\n"
     "bank, uploads and downloads, conferences and your comment.  Each is\n"
     "asked again with its value as the answer (Enter keeps it); a level of\n"
     "0 locks the caller out.  Only what you change is saved, safely while\n"
     "he is on line on another node.",
     true},
    {"10", false, "Search a caller log",
     "10 searches a node's caller log with an expression: words joined by &\n"
     "(and), | (or) and parentheses.",
     true},
    {"11", false, "Stop another node", "11 asks another node to stop (drop to DOS) when its call has ended.", true},
};
// The menu functions and IsSynonym loop up to this count. It has to stand after the table, where
// the size of the array is known.
const int COMMAND_WORD_COUNT = static_cast<int>(sizeof COMMAND_WORDS / sizeof COMMAND_WORDS[0]);

/* Words that only repeat another one are left off the menus: a word whose
** level is another row's and whose title is that row's too (A shares the
** join level and W the M level, but each is a command of its own). */
static bool IsSynonym(const CommandWord &w) {
  // A word that is its own level key is a main row and not a synonym, whatever its title.
  std::string key = CommandLevelKey(w.word);
  if (key == w.word) return false;
  // The titles decide between rows that share a level. Two words titled "Node chat" count as one
  // command; A and J have different titles, so both stay. Rewording one title of such a pair
  // therefore puts the second word on the conference menu, so change them together.
  for (int i = 0; i < COMMAND_WORD_COUNT; i++)
    if (key == COMMAND_WORDS[i].word) return strcmp(w.title, COMMAND_WORDS[i].title) == 0;
  // The level key has no row of its own, so there is nothing this word could repeat and it stays
  // on the menu.
  return false;
}

// This makes a help text for whatever row it is given and does not look at its state. Leaving out
// the rows marked NOT_BUILT is up to the caller.
DisplayVariants CommandHelp(const CommandWord &w) {
  Screen s;
  // The first piece must be a std::string, as two character pointers cannot be joined with +. The
  // row for RE gives "Help: RE - Reply to a message".
  s.Heading(std::string("Help: ") + w.word + " - " + w.title);
  s.Paragraph(BODY, w.help);
  return s.Done();
}

DisplayVariants EditorHelp() {
  Screen s;
  s.Heading("Help: the full-screen editor");
  // The pieces form one string and Paragraph breaks it at each '\n'. Nothing ties this list to the
  // editor's own key handling, so a key changed there must be changed here by hand.
  s.Paragraph(BODY,
              "Move: the arrow keys, or Ctrl-E up, Ctrl-X down, Ctrl-S left, Ctrl-D right;\n"
              "Ctrl-A and Ctrl-F a word left and right; Ctrl-W start and Ctrl-P end of\n"
              "the line; Ctrl-R and Ctrl-C a page up and down.\n"
              "Edit: Ctrl-V insert or overwrite; Ctrl-G (or Del) deletes the character\n"
              "under the cursor, Backspace the one before it, Ctrl-T a word, Ctrl-Y the\n"
              "line; Ctrl-N splits the line, Ctrl-J joins the next one to it; Tab puts\n"
              "in eight blanks.\n"
              "Ctrl-O (or Ctrl-Q) quotes lines of the message you answer, Ctrl-L draws\n"
              "the screen again, Ctrl-Z shows this help.  Esc (or Ctrl-U) ends the\n"
              "editing; then you save the message or abort it.");
  return s.Done();
}

/* Two columns of "[W]  What it does", filled top to bottom. */
static void CommandColumns(Screen *s, const std::vector<const CommandWord *> &words) {
  // Rounded up, so the left column takes the odd word: five words give three rows, three on the
  // left and two on the right. No words give no rows.
  size_t rows = (words.size() + 1) / 2;
  for (size_t r = 0; r < rows; r++) {
    for (size_t col = 0; col < 2; col++) {
      // The right column starts where the left one ended. With three rows, row 1 shows words 1 and
      // 4.
      size_t i = r + col * rows;
      // With an odd count the last row has no right cell: for five words, row 2 would ask for
      // index 5. The break skips to End, which trims the left cell's padding.
      if (i >= words.size()) break;
      const CommandWord &w = *words[i];
      std::string word = w.word;
      s->Text(FRAME, "  [");
      s->Text(KEY, word);
      s->Text(FRAME, "]");
      // Words of one, two and three letters get a gap of three, two and one blanks, so their
      // titles all start eight columns into the cell. Longer words keep one blank; the test also
      // stops the unsigned subtraction from wrapping.
      std::string gap(word.size() < 3 ? 4 - word.size() : 1, ' ');
      // Only the left title is padded. Eight columns and 30 make 38, where the right cell begins;
      // a left title of more than 30 characters would push it out of line.
      s->Text(LABEL, gap + (col == 0 ? Pad(w.title, 30) : std::string(w.title)));
    }
    s->End();
  }
}

/* The file commands are on the menu of a conference with file
** directories; U where one of them takes uploads. */
static bool OffersFileCommand(const ConferenceDescription &c, const std::string &word) {
  // Each of these needs at least one file directory. U is not among them because it has a stricter
  // test of its own just below. A new file command must be added here, or it is offered in
  // conferences without files.
  static const char *const FILE_WORDS[] = {"F", "N", "Z", "L", "FL", "VI", "D", "BI", "ED"};
  if (word == "U") {
    // One directory that takes uploads is enough. With none, or with no directories at all, U is
    // left out even where F and D are shown.
    for (const FileDirDescription &f : c.filedirs)
      if (f.Uploads) return true;
    return false;
  }
  for (const char *w : FILE_WORDS)
    if (word == w) return !c.filedirs.empty();
  // Words that have nothing to do with files pass; the other tests in ConferenceMenu decide about
  // them.
  return true;
}

// First picks the rows that apply to this conference and level, then lays them out. A row must
// pass every test, and the menu keeps the order of COMMAND_WORDS.
DisplayVariants ConferenceMenu(const ConferenceDescription &c, int securityLevel, const SystemConfiguration &levels) {
  std::vector<const CommandWord *> words;
  for (int i = 0; i < COMMAND_WORD_COUNT; i++) {
    const CommandWord &w = COMMAND_WORDS[i];
    // Sysop rows belong to SysopMenu, synonyms would show a command twice, and a row that is not
    // WORKS must not be promised to a caller.
    if (w.sysop || IsSynonym(w) || w.state != WORKS) continue;
    std::string word = w.word;
    // B also stays without any bulletins when BulletinMenuFile.line is not zero; both must be
    // missing to drop it.
    if (word == "B" && c.bulletins.empty() && !c.BulletinMenuFile.line) continue;
    if (word == "DO" && c.doors.empty()) continue;
    // A leads to conference 0, so it has no use on that conference's own menu.
    if (word == "A" && c.Number == 0) continue;
    if (!OffersFileCommand(c, word)) continue;
    // A caller whose level equals the command's level sees it; only a lower one hides it. With
    // level 10, a command at 10 is shown and one at 20 is not. A negative securityLevel turns the
    // test off, and open words skip it.
    if (securityLevel >= 0 && !w.open && securityLevel < CommandLevelIn(levels, w.word)) continue;
    // The address is that of the table row, not of a copy, because w is a reference. It therefore
    // stays valid after the loop.
    words.push_back(&w);
  }
  Screen s;
  s.Heading(c.Name + " (" + std::to_string(c.Number) + ") - Commands");
  CommandColumns(&s, words);
  s.Rule(false);
  s.Line(HINT, "  Type a command and press Enter; ? explains a command.  Words after the");
  s.Line(HINT, "  command answer its questions at once: J 1, B 1 2, T Z.");
  return s.Done();
}

DisplayVariants SysopMenu(const ConferenceDescription &c, const SystemConfiguration &config) {
  std::vector<const CommandWord *> words;
  for (int i = 0; i < COMMAND_WORD_COUNT; i++) {
    const CommandWord &w = COMMAND_WORDS[i];
    // The reverse of the conference menu's choice, so a row appears on one of the two menus at
    // most. No security level is checked here.
    if (!w.sysop || w.state != WORKS) continue;
    // Both sides are plain character pointers, so strcmp is needed; == would compare addresses.
    // With no RemoteDosCommand set, 7 would have nothing to start and is left out.
    if (strcmp(w.word, "7") == 0 && config.RemoteDosCommand.empty()) continue;
    words.push_back(&w);
  }
  Screen s;
  s.Heading("Sysop commands");
  CommandColumns(&s, words);
  return s.Done();
}

DisplayVariants ConferenceNews(const ConferenceDescription &c) {
  Screen s;
  s.Heading("News of " + c.Name);
  // Verbatim keeps the line breaks and blanks of the news as written. Empty news leaves a screen
  // with just the heading.
  s.Verbatim(c.News.value);
  return s.Done();
}

DisplayVariants DoorMenu(const ConferenceDescription &c) {
  Screen s;
  s.Heading("Doors of " + c.Name);
  // The columns must match the rows below: the number ends under "#", the name starts after six
  // columns and the description 22 further on. Change a width there and this line has to follow.
  s.Line(BRIGHT, "   #  Name                  What it is");
  s.Rule(false);
  for (size_t i = 0; i < c.doors.size(); i++) {
    const DoorDescription &d = c.doors[i];
    // Doors are numbered from 1 by their place in c.doors, so the first is shown as 1 and not 0.
    // Changing the order of the doors changes the numbers callers type.
    s.Text(KEY, RightAlign(std::to_string(i + 1), 4) + "  ");
    s.Text(BRIGHT, Pad(d.Name, 22));
    s.Line(LABEL, d.Description);
  }
  s.Rule(false);
  s.Line(HINT, "  Open a door with DO and its number or name, or type the door's name.");
  return s.Done();
}

DisplayVariants BulletinMenu(const ConferenceDescription &c) {
  Screen s;
  s.Heading("Bulletins of " + c.Name);
  for (size_t i = 0; i < c.bulletins.size(); i++) {
    // As with doors, the number is the place in the list plus one, so removing a bulletin moves up
    // all those after it.
    s.Text(KEY, RightAlign(std::to_string(i + 1), 4) + "  ");
    s.Line(LABEL, c.bulletins[i].Title);
  }
  s.Rule(false);
  s.Line(HINT, "  Read bulletins by number: B 1, or several at once: B 1 2.");
  return s.Done();
}

// The number comes from the caller and appears only in the heading. It must be the one
// BulletinMenu prints, the place in the list counted from 1, for the two screens to agree.
DisplayVariants BulletinText(const BulletinDescription &b, int number) {
  Screen s;
  s.Heading("Bulletin " + std::to_string(number) + ": " + b.Title);
  s.Verbatim(b.Text.value);
  return s.Done();
}

DisplayVariants ConferenceList(const std::vector<ConferenceDescription> &conferences) {
  Screen s;
  s.Heading("Conferences of $BBSNAME$");
  s.Line(BRIGHT, "   Num  Name");
  s.Rule(false);
  for (const ConferenceDescription &c : conferences) {
    // This is the conference's own number, not its place in the list, so conferences 0, 1 and 5
    // are shown as 0, 1 and 5. Six columns put its last digit under the end of "Num".
    s.Text(KEY, RightAlign(std::to_string(c.Number), 6) + "  ");
    s.Line(LABEL, c.Name);
  }
  s.Rule(false);
  s.Line(HINT, "  Join by number or by a part of the name: J 1, J MAIN, or J + and J -.");
  return s.Done();
}

DisplayVariants LevelLogon(const LevelDescription &l) {
  Screen s;
  // The macro is written as it stands, so one file serves all callers of the level and each sees
  // his own name.
  s.Heading("A note for you, $FIRSTNAMEM$");
  s.Verbatim(l.LogonText.value);
  return s.Done();
}
