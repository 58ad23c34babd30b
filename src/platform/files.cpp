/*
** files.cpp -- shared data files, sharing modes and region locks on Linux.
** See files.h for the sharing-mark scheme and its invariants.
*/
#include "platform/files.h"

#include "platform/clock.h"
#include "platform/text.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

/* The sharing mark lies far past any data file's end: locks beyond the end
** of a file are legal and never touch its contents. */
static const int64_t SHARE_MARK_OFFSET = INT64_C(0x4000000000000000);

/* ------------------------------------------------------------- locking */

static int SetOfdLock(int fd, short type, int64_t offset, int64_t length) {
  struct flock fl;
  memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
  fl.l_pid = 0; /* required to be 0 for OFD locks */
  for (;;) {
    // These locks belong to the open file, not to the process: two opens in one process conflict
    // like strangers, and closing one leaves the other's locks alone. A conflict fails at once;
    // nothing waits here.
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

/* Take the sharing mark that the mode asks for.  0 or -1. */
static int TakeShareMark(DosFile *f) {
  // DenyWrite takes the mark exclusively and any other writer shares it. So two DenyNone writers
  // coexist, a DenyWrite open and a writer refuse each other whichever came first, and a DenyNone
  // reader takes no mark and is not refused.
  bool writes = f->access != FileAccess::Read;
  if (f->share == FileShare::DenyWrite) return SetOfdLock(f->fd, F_WRLCK, SHARE_MARK_OFFSET, 1);
  if (writes) return SetOfdLock(f->fd, F_RDLCK, SHARE_MARK_OFFSET, 1);
  return 0;
}

/* ---------------------------------------------------------- open/close */

int FileOpen(DosFile *f, const std::string &path, FileAccess access, FileShare share, unsigned flags) {
  // Whatever f had open is closed first, so after a failure f is closed, not still on its former
  // file. Its fd must therefore be -1 or a descriptor of its own on entry.
  FileClose(f);
  std::string real = (flags & FILE_AS_NAMED) ? path : ResolveDosPath(path);
  /* The sharing mark needs read access (for a shared lock) and write
  ** access (for an exclusive one), so the descriptor is opened for both
  ** whenever the file allows it; the caller's access is enforced here. */
  int oflags = O_RDWR | O_CLOEXEC;
  if (flags & FILE_CREATE) oflags |= O_CREAT;
  if (flags & FILE_TRUNCATE) oflags |= O_TRUNC;
  int fd = open(real.c_str(), oflags, BOARD_FILE_MODE);
  // Only a DenyNone reader may fall back to a read-only descriptor, because it is the one case
  // that needs no sharing mark. The create and truncate flags are not carried over.
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EISDIR) && access == FileAccess::Read &&
      share == FileShare::DenyNone) {
    fd = open(real.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  f->fd = fd;
  f->access = access;
  f->share = share;
  f->path = real;
  if (TakeShareMark(f) != 0) {
    close(fd);
    f->fd = -1;
    return -1;
  }
  return 0;
}

void FileClose(DosFile *f) {
  // Closing the last descriptor of this open also drops its sharing mark and region locks. A
  // keeper forked by KeepFileLocksAfterExit has a copy of the descriptor, so there they live on.
  if (f->fd >= 0) close(f->fd);
  f->fd = -1;
}

bool FileIsOpen(const DosFile *f) { return f->fd >= 0; }

bool FileStillAtPath(const DosFile *f) {
  if (f->fd < 0) return false;
  struct stat open, named;
  if (fstat(f->fd, &open) != 0 || stat(f->path.c_str(), &named) != 0) return false;
  // The same device and inode mean the same file. Once FileReplace has put another file at the
  // path, f still reads the old one and this turns false.
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

/* ------------------------------------------------------------ watches */

int FileWatchStart(const DosFile *f) {
  if (f->fd < 0) return -1;
  int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0) return -1;
  // The watch follows the file found at the path now, not the name. IN_ATTRIB also reports a
  // changed link count, as when the file is deleted or replaced; after a replacement a new watch
  // is needed to follow the new file.
  if (inotify_add_watch(watch, f->path.c_str(), IN_MODIFY | IN_ATTRIB) < 0) {
    close(watch);
    return -1;
  }
  return watch;
}

void FileWatchTake(int watch) {
  if (watch < 0) return;
  alignas(struct inotify_event) char events[4096];
  // The events are thrown away: that something came is all they tell. The watch is non-blocking,
  // so the loop ends when none are left.
  while (read(watch, events, sizeof events) > 0) {
  }
}

void FileWatchStop(int watch) {
  if (watch >= 0) close(watch);
}

int FileReplace(const std::string &fromDosPath, const std::string &toDosPath) {
  // The rename is atomic: whoever opens the target gets the old file or the new one whole. It
  // fails when the two paths are on different file systems.
  return rename(ResolveDosPath(fromDosPath).c_str(), ResolveDosPath(toDosPath).c_str()) == 0 ? 0 : -1;
}

/* ------------------------------------------------------------ transfer */

long FileRead(DosFile *f, void *buf, size_t n) {
  if (f->fd < 0) return -1;
  size_t done = 0;
  while (done < n) {
    ssize_t r = read(f->fd, static_cast<char *>(buf) + done, n - done);
    if (r < 0 && errno == EINTR) continue;
    // An error after some bytes is reported as a short count, and a further call has to meet it
    // again to return -1. At the end of the file the count is short too: asked for 100 with 60
    // left, this gives 60, then 0.
    if (r < 0) return done ? static_cast<long>(done) : -1;
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return static_cast<long>(done);
}

long FileWrite(DosFile *f, const void *buf, size_t n) {
  // The access has to be checked here, as FileOpen usually gets a descriptor that could write even
  // for a reader.
  if (f->fd < 0 || f->access == FileAccess::Read) return -1;
  size_t done = 0;
  while (done < n) {
    ssize_t r = write(f->fd, static_cast<const char *>(buf) + done, n - done);
    if (r < 0 && errno == EINTR) continue;
    // A write of zero bytes ends the loop as an error does, or it could spin without progress.
    if (r <= 0) return done ? static_cast<long>(done) : -1;
    done += static_cast<size_t>(r);
  }
  return static_cast<long>(done);
}

long FileReadAt(DosFile *f, int64_t offset, void *buf, size_t n) {
  if (f->fd < 0) return -1;
  size_t done = 0;
  while (done < n) {
    // pread leaves the file position alone, so this can be mixed with FileRead and FileSeek. The
    // offset moves on by what has already arrived after a short read.
    ssize_t r = pread(f->fd, static_cast<char *>(buf) + done, n - done,
                      static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return done ? static_cast<long>(done) : -1;
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return static_cast<long>(done);
}

long FileWriteAt(DosFile *f, int64_t offset, const void *buf, size_t n) {
  if (f->fd < 0 || f->access == FileAccess::Read) return -1;
  size_t done = 0;
  while (done < n) {
    ssize_t r = pwrite(f->fd, static_cast<const char *>(buf) + done, n - done,
                       static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return done ? static_cast<long>(done) : -1;
    done += static_cast<size_t>(r);
  }
  return static_cast<long>(done);
}

int64_t FileSeek(DosFile *f, int64_t offset, int whence) {
  if (f->fd < 0) return -1;
  off_t r = lseek(f->fd, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

int64_t FileLength(DosFile *f) {
  struct stat st;
  if (f->fd < 0 || fstat(f->fd, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int FileSetLength(DosFile *f, int64_t length) {
  if (f->fd < 0 || f->access == FileAccess::Read) return -1;
  // Growing the file fills the new part with zeros; the file position does not move in either
  // direction.
  return ftruncate(f->fd, static_cast<off_t>(length)) == 0 ? 0 : -1;
}

int FileSync(DosFile *f) {
  if (f->fd < 0) return -1;
  return fsync(f->fd) == 0 ? 0 : -1;
}

/* ------------------------------------------------------------- regions */

int FileLockRegion(DosFile *f, int64_t offset, int64_t length) {
  // To fcntl a length of 0 means up to the largest offset, which would take in the sharing mark as
  // well, so it is refused.
  if (f->fd < 0 || length <= 0) return -1;
  return SetOfdLock(f->fd, F_WRLCK, offset, length);
}

int FileLockRegionWaiting(DosFile *f, int64_t offset, int64_t length, int64_t waitMs) {
  int64_t deadline = MonotonicMs() + waitMs;
  int64_t pause = 1;
  for (;;) {
    // The lock is tried before the clock is looked at, so a wait of 0 still makes one attempt.
    // Pauses run 1, 2, 4, 8, 8 ms and so on: with waitMs 10 the tries fall at about 0, 1, 3, 7 and
    // 15 ms, so the wait can overrun by one pause.
    if (FileLockRegion(f, offset, length) == 0) return 0;
    if (!FileIsOpen(f) || MonotonicMs() >= deadline) return -1;
    SleepMs(pause);
    if (pause < 8) pause *= 2;
  }
}

int FileUnlockRegion(DosFile *f, int64_t offset, int64_t length) {
  if (f->fd < 0 || length <= 0) return -1;
  return SetOfdLock(f->fd, F_UNLCK, offset, length);
}

bool FileRegionHeldByOther(DosFile *f, int64_t offset, int64_t length) {
  if (f->fd < 0 || length <= 0) return false;
  struct flock fl;
  memset(&fl, 0, sizeof fl);
  // Asking for a write lock makes another open's shared lock count as well as an exclusive one.
  // Locks held through f itself never conflict and are not seen.
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
  if (fcntl(f->fd, F_OFD_GETLK, &fl) != 0) return false;
  // The call puts F_UNLCK here when nothing is in the way, and otherwise describes the lock that
  // is.
  return fl.l_type != F_UNLCK;
}

/* How often the keeper of a program's locks looks whether to let go. */
static const int LOCK_KEEPER_PASS_MS = 50;

int KeepFileLocksAfterExit(DosFile *f, int64_t wantOffset, int64_t keepMs) {
  if (f->fd < 0) return -1;
  // Read before the fork: this is the process that started the caller. In the keeper getppid would
  // name the caller, which is about to exit.
  pid_t parent = getppid();
  int64_t until = MonotonicMs() + keepMs;
  // The child's descriptor refers to the same open file, so the locks stay when the caller exits.
  // An explicit unlock by either process would still release them for both.
  pid_t keeper = fork();
  if (keeper < 0) return -1;
  if (keeper > 0) return 0;
  /* The keeper: the open file and its locks only, no terminal, no caller's
  ** line, no pipe a parent waits on. */
  for (int fd = 0; fd < 1024; fd++)
    if (fd != f->fd) close(fd);
  for (;;) {
    struct stat st;
    // With no name left, nobody can open this file any more and its locks protect nothing. The
    // keeper leaves by _exit, so that stdio buffers and exit handlers copied from the caller do
    // not run twice.
    if (fstat(f->fd, &st) != 0 || st.st_nlink == 0) _exit(0);
    // Signal 0 only tests whether the process exists. A refusal for lack of rights means that it
    // does, so only ESRCH counts as gone.
    if (kill(parent, 0) != 0 && errno == ESRCH) _exit(0);
    // A lock by another open on the byte at wantOffset is the request to let go; it is noticed
    // within about one pass.
    if (FileRegionHeldByOther(f, wantOffset, 1) || MonotonicMs() >= until) _exit(0);
    usleep(LOCK_KEEPER_PASS_MS * 1000);
  }
}

/* --------------------------------------------------------------- paths */

/* Find name in dir ignoring case; empty when there is no such entry. */
static std::string FindNoCase(const std::string &dir, const std::string &name) {
  DIR *d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return std::string();
  std::string found;
  while (struct dirent *e = readdir(d)) {
    // When several entries differ only in case, the first that readdir returns wins, and that
    // order is not defined.
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

static bool PathExists(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

// With no /Txt on the disk and txt/MENU.TXT in the node directory, "C:\Txt\Menu.txt" becomes
// "/Txt/Menu.txt", then "Txt/Menu.txt", and the walk below turns it into "txt/MENU.TXT".
std::string ResolveDosPath(const std::string &dosPath) {
  std::string p = dosPath;
  for (char &c : p)
    if (c == '\\') c = '/';
  /* A drive letter means nothing on this disk: "C:/TXT/MENU" is /TXT/MENU
  ** only if that exists; otherwise the rest is taken relative to the node
  ** directory, which is where sysops keep such trees when they move in. */
  if (p.size() >= 2 && p[1] == ':' && IsAsciiLetter(p[0])) {
    p = p.substr(2);
    if (!p.empty() && p[0] == '/' && !PathExists(p)) p = p.substr(1);
  }
  // An exact match wins over other spellings and saves reading directories.
  if (p.empty() || PathExists(p)) return p;

  /* Walk the components, fixing the case of those that are not found. */
  std::vector<std::string> parts;
  size_t start = 0;
  bool absolute = p[0] == '/';
  while (start <= p.size()) {
    size_t slash = p.find('/', start);
    if (slash == std::string::npos) slash = p.size();
    // Empty components are dropped, so "a//b" is walked as "a/b".
    if (slash > start) parts.push_back(p.substr(start, slash - start));
    start = slash + 1;
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); i++) {
    std::string candidate = out + parts[i];
    if (!PathExists(candidate) && parts[i] != "." && parts[i] != "..") {
      std::string fixed = FindNoCase(out.empty() ? "." : out, parts[i]);
      // A component without a match keeps the spelling given. A file about to be created thus
      // lands in the directory that exists: "Data/New.txt" gives "data/New.txt" where only data is
      // there.
      if (!fixed.empty()) candidate = out + fixed;
    }
    out = candidate;
    if (i + 1 < parts.size()) out += "/";
  }
  if (p.back() == '/' && (out.empty() || out.back() != '/')) out += "/";
  return out;
}

bool ResolveExistingFile(const std::string &dosPath, std::string *real) {
  struct stat st;
  std::string path = ResolveDosPath(dosPath);
  // The caller's string is set only on success and keeps its value otherwise.
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *real = path;
  return true;
}

bool FileExists(const std::string &dosPath) {
  std::string real;
  return ResolveExistingFile(dosPath, &real);
}

int FileDelete(const std::string &dosPath) {
  std::string real = ResolveDosPath(dosPath);
  // Only the name goes: whoever has the file open can go on using it, while FileStillAtPath turns
  // false for them.
  return unlink(real.c_str()) == 0 ? 0 : -1;
}

int ListDirectory(const std::string &dosDir, std::vector<std::string> *names) {
  names->clear();
  std::string real = ResolveDosPath(dosDir);
  DIR *d = opendir(real.empty() ? "." : real.c_str());
  if (!d) return -1;
  while (struct dirent *e = readdir(d)) {
    // Other entries are all passed on, subdirectories and names with a leading dot included, in no
    // particular order.
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    names->push_back(e->d_name);
  }
  closedir(d);
  return 0;
}

bool ReadWholeFile(const std::string &dosPath, std::string *out) {
  DosFile f;
  out->clear();
  if (FileOpen(&f, dosPath, FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0) return false;
  char buf[8192];
  long n;
  while ((n = FileRead(&f, buf, sizeof buf)) > 0) out->append(buf, static_cast<size_t>(n));
  FileClose(&f);
  // FileRead hides an error behind a short count, but the loop goes on until a call returns 0 or
  // -1, so a late error still gives false. The bytes read before it stay in out.
  return n >= 0;
}

int AppendTextFile(const std::string &dosPath, const std::string &text) {
  std::string real = ResolveDosPath(dosPath);
  // O_APPEND puts each write at the current end of the file, so programs appending at the same
  // time do not overwrite one another.
  int fd = open(real.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, BOARD_FILE_MODE);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t r = write(fd, text.data() + done, text.size() - done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<size_t>(r);
  }
  close(fd);
  return done == text.size() ? 0 : -1;
}

/* ------------------------------------------- paths of the sysop's tools */

bool IsDirectory(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathModeAndSize(const std::string &path, unsigned *mode, int64_t *size) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  *mode = static_cast<unsigned>(st.st_mode & 07777);
  *size = static_cast<int64_t>(st.st_size);
  return true;
}

bool RegularFileSizeAndTime(const std::string &path, int64_t *size, int64_t *modified) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *size = static_cast<int64_t>(st.st_size);
  *modified = static_cast<int64_t>(st.st_mtime);
  return true;
}

int MakeDirectories(const std::string &path) {
  std::string sofar;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    // Each prefix is made in turn: "a/b/c" gives "a", "a/b", "a/b/c". The empty prefix before a
    // leading slash is skipped, and directories already there keep their mode.
    sofar = path.substr(0, slash);
    if (!sofar.empty() && !IsDirectory(sofar)) {
      /* Made the group's exactly: a umask of 022 would keep the nodes of
      ** the group from creating their files in it. */
      if (mkdir(sofar.c_str(), BOARD_DIRECTORY_MODE) != 0 && errno != EEXIST) return -1;
      if (chmod(sofar.c_str(), BOARD_DIRECTORY_MODE) != 0) return -1;
    }
    start = slash + 1;
  }
  // This check decides the result, as EEXIST above may also mean that something other than a
  // directory has the name. An empty path gives -1.
  return IsDirectory(path) ? 0 : -1;
}

int WriteReplacing(const std::string &path, const std::string &bytes, unsigned mode) {
  // The new file is made beside the target, so that the rename stays within one file system. Until
  // then the target keeps its old contents, whatever fails.
  std::string tmp = path + ".tarnsetup-new";
  /* Created for the owner alone, so that no other user reads the bytes
  ** before the mode is set. */
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  bool ok = done == bytes.size();
  // From here each call stands before "&& ok", so it runs even after a failure; otherwise the
  // descriptor could stay open. fchmod sets the mode exactly, without the umask.
  ok = fchmod(fd, mode) == 0 && ok;
  // The bytes must reach the disk before the rename, or a crash could leave the target's name on
  // an incomplete file. An error reported by close also prevents the rename.
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(tmp.c_str());
  return ok ? 0 : -1;
}
