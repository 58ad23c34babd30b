/*
** addfile.cpp -- AddFileCommand.  See addfile.h.
*/
#include "addfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "build.h"
#include "description.h"
#include "fileareas.h"
#include "platform/files.h"
#include "platform/text.h"
#include "records/filebase_file.h"
#include "records/filebase_record.h"

namespace {

// Parse fills this from the command line. dirId is held in upper case, while system, file and the
// description lines stay as typed.
struct AddFileRequest {
  std::string system, dirId, file;
  bool free = false;
  std::vector<std::string> lines;
};

int Usage() {
  fprintf(stderr, "usage: tarnsetup addfile DIR DIRID FILE [--free] [LINE...]\n");
  return 2;
}

int Refuse(const std::string &message) {
  fprintf(stderr, "tarnsetup: addfile: %s (nothing was added)\n", message.c_str());
  return 1;
}

/* A description line a listing can show: printable, at most 45. */
std::string LineProblem(const std::string &line) {
  if (line.size() > DESCRIPTION_LINE_WIDTH)
    return "the line \"" + line + "\" is longer than " + std::to_string(DESCRIPTION_LINE_WIDTH) + " characters";
  // The cast matters where char is signed: a byte such as 0xE4 would otherwise compare as negative
  // and be refused as a control character. Refusing '\n' here also keeps one argument from
  // becoming two lines once the caller joins them.
  for (char c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "a description line holds a control character";
  return "";
}

/* The described directory of dirId, or null. */
const FileDirDescription *FindDir(const SystemDescription &d, const std::string &dirId,
                                  const ConferenceDescription **conference) {
  // The first match in description order wins, and the comparison is exact. The returned pointer
  // and *conference point into d, so d must outlive them; *conference is left untouched when
  // nothing matches.
  for (const ConferenceDescription &c : d.conferences)
    for (const FileDirDescription &f : c.filedirs)
      if (f.DirId == dirId) {
        *conference = &c;
        return &f;
      }
  return nullptr;
}

// An absolute path is kept as it is, and anything else is taken below root: "data" under "/bbs"
// gives "/bbs/data".
std::string OnDiskOf(const std::string &root, const std::string &path) {
  return !path.empty() && path[0] == '/' ? path : root + "/" + path;
}

/* Copy source into folder as name, never over a file there: 0, or -1 with
** the reason (EEXIST when the name is taken). */
int CopyInto(const std::string &source, const std::string &folder, const std::string &name, std::string *why) {
  std::string bytes;
  if (!ReadWholeFile(source, &bytes)) {
    *why = "cannot read " + source;
    return -1;
  }
  // The process id keeps two runs at the same time from sharing a temporary file. It is made in
  // the target folder because a hard link cannot cross file systems.
  std::string temporary = folder + "/.tarnsetup-addfile-" + std::to_string(getpid());
  if (WriteReplacing(temporary, bytes, BOARD_FILE_MODE) != 0) {
    *why = "cannot write in " + folder + ": " + strerror(errno);
    unlink(temporary.c_str());
    return -1;
  }
  // link fails with EEXIST when the name is taken, where rename would replace the file there. The
  // name therefore appears with its full contents or not at all.
  int r = link(temporary.c_str(), (folder + "/" + name).c_str());
  // Kept before unlink, which may change errno, because the reason below is chosen from it.
  int saved = errno;
  unlink(temporary.c_str());
  if (r == 0) return 0;
  *why = saved == EEXIST ? "a file " + name + " is in " + folder + " already"
                         : "cannot put " + name + " into " + folder + ": " + strerror(saved);
  return -1;
}

// --free may stand anywhere before a "--". After "--" each argument is taken as a plain word, so a
// description line can itself begin with two dashes: DIR GAMES A.ZIP -- --new-- gives one line,
// "--new--". Other words starting with "--" are an error.
int Parse(int argc, char **argv, AddFileRequest *q) {
  std::vector<std::string> words;
  for (int i = 0; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--free")
      q->free = true;
    else if (a == "--")
      for (i++; i < argc; i++) words.push_back(argv[i]);
    else if (a.size() > 1 && a[0] == '-' && a[1] == '-')
      return -1;
    else
      words.push_back(a);
  }
  if (words.size() < 3) return -1;
  q->system = words[0];
  // FindDir compares exactly, so "games" must become "GAMES" here to match an identifier described
  // in upper case.
  q->dirId = UpperText(words[1]);
  q->file = words[2];
  q->lines.assign(words.begin() + 3, words.end());
  return 0;
}

}  // namespace

// The checks run first, then the copy, then the record, so that a refusal before the copy has
// nothing to undo. From the opening of the base onward, each return has to close it.
int AddFileCommand(int argc, char **argv) {
  AddFileRequest q;
  if (Parse(argc, argv, &q) != 0) return Usage();
  if (q.lines.size() > static_cast<size_t>(DESCRIPTION_LINE_COUNT))
    return Refuse("a description has at most " + std::to_string(DESCRIPTION_LINE_COUNT) + " lines");
  std::string text;
  for (const std::string &l : q.lines) {
    std::string problem = LineProblem(l);
    if (!problem.empty()) return Refuse(problem);
    text += (text.empty() ? "" : "\n") + l;
  }

  std::string root, descriptionFile, error;
  LocateSystem(q.system, &root, &descriptionFile);
  std::string toml;
  if (!ReadWholeFile(descriptionFile, &toml)) return Refuse("cannot read " + descriptionFile);
  SystemDescription d;
  if (ParseDescription(toml, descriptionFile, &d, &error) != 0) return Refuse(error);
  const ConferenceDescription *c = nullptr;
  const FileDirDescription *f = FindDir(d, q.dirId, &c);
  if (!f) return Refuse(descriptionFile + " describes no file directory " + q.dirId);
  std::string folder = OnDiskOf(root, FileDirDiskPath(*c, *f, d.DataDir.value));
  if (!IsDirectory(folder))
    return Refuse("the folder " + folder + " of " + q.dirId + " is missing: run tarnsetup build");

  /* A name of the folder is taken as it is; a path is copied in. */
  bool inFolder = q.file.find('/') == std::string::npos;
  // A slash anywhere makes FILE a path: "A.ZIP" names a file already in the folder, while
  // "./A.ZIP" is copied in from the current directory.
  std::string name = inFolder ? q.file : SafeFileName(q.file);
  struct stat st;
  if (inFolder) {
    // lstat does not follow a symbolic link, so a link lying in the folder fails the regular file
    // test below. For a path outside, stat follows the link and its target is what counts.
    if (lstat((folder + "/" + name).c_str(), &st) != 0)
      return Refuse(name + " is not in " + folder + " (give a path to copy a file from elsewhere)");
    if (SafeFileName(name) != name || !FileNameIsSound(name))
      return Refuse(name +
                    " is no file name the nodes can offer: rename it NAME.EXT, upper case, at most 8 and 3 "
                    "characters (" +
                    (SafeFileName(name).empty() ? "nothing" : SafeFileName(name)) + " would do)");
  } else {
    if (name.empty() || !FileNameIsSound(name)) return Refuse(q.file + " has no name a file can have");
    if (stat(q.file.c_str(), &st) != 0) return Refuse("cannot read " + q.file + ": " + strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) return Refuse(q.file + " is not a file");
  if (st.st_size == 0) return Refuse(q.file + " is empty");
  // The record holds the size as an int32_t, so 2147483647 bytes is the largest that survives the
  // cast below.
  if (st.st_size > INT32_MAX) return Refuse(q.file + " is too large for the file base");

  std::string stem = OnDiskOf(root, d.DataDir.value) + "/FILES.";
  DosFile base;
  if (FileOpen(&base, stem + "DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0)
    return Refuse("cannot open " + stem + "DAT: run tarnsetup build first");
  FileBaseRecord r;
  r.FileName = name;
  r.FileSize = static_cast<int32_t>(st.st_size);
  r.UploadedBy = DescribedSysopName(d);
  r.UploadDate = FileDateText(time(nullptr));
  r.DirId = f->DirId;
  r.Description = DescriptionField(text);
  r.FreeFile = q.free ? 1 : 0;

  FileBaseRecord there;
  std::vector<uint8_t> chunk(FILE_INDEX_CHUNK_BYTES);
  // This early look spares a copy that would have to be taken out again. It does not settle the
  // matter, since a node may add the name before AddFileBaseRecord runs; that call reports
  // FILEBASE_DUPLICATE.
  if (FindFileBaseRecord(&base, stem, name, 0, &there, chunk.data()) >= 0) {
    FileClose(&base);
    return Refuse(name + " is in the file base already (directory " + there.DirId + ")");
  }
  if (!inFolder && CopyInto(q.file, folder, name, &error) != 0) {
    FileClose(&base);
    return Refuse(error);
  }
  // The file is in place before its record is written, so a node reading the new record finds the
  // file there.
  int32_t n = AddFileBaseRecord(&base, stem, r);
  FileClose(&base);
  if (n < 0) {
    // Only a copy made by this run is removed; a file that was already in the folder stays.
    if (!inFolder) unlink((folder + "/" + name).c_str());
    if (n == FILEBASE_DUPLICATE) return Refuse(name + " is in the file base already (added meanwhile)");
    return Refuse("the file base " + stem + "DAT cannot be written, or another program keeps it locked");
  }
  printf("tarnsetup: added %s to %s (%s), record %d\n", name.c_str(), f->DirId.c_str(), f->Title.c_str(),
         static_cast<int>(n));
  return 0;
}
