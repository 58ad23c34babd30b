/*
** setaside.cpp -- setting files aside in a hidden folder of their
** directory, and the background process that deletes them.
**
** The remover is started with two forks so that the program that starts
** it waits only for the first (no zombie, and its own exit is not held
** up), and the second belongs to no terminal session: the sysop's batch
** that ran the program may end, or its window close, without stopping it.
*/
#include "platform/setaside.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

static std::string DirectoryOf(const std::string &path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

static std::string AsideFolderOf(const std::string &directory) { return directory + SET_ASIDE_FOLDER; }

int FileSetAside(const std::string &realPath) {
  size_t slash = realPath.find_last_of('/');
  std::string name = slash == std::string::npos ? realPath : realPath.substr(slash + 1);
  std::string folder = AsideFolderOf(DirectoryOf(realPath));
  std::string aside = folder + "/" + name;
  /* Only a folder of our own takes files: through a link in its place a
  ** file would land wherever the link points. */
  struct stat st;
  bool own = lstat(folder.c_str(), &st) == 0 ? S_ISDIR(st.st_mode) : errno == ENOENT;
  /* The folder may be missing: never made, or just deleted by the remover
  ** of an earlier run once it found it empty. */
  for (int attempt = 0; own && attempt < 2; attempt++) {
    if (rename(realPath.c_str(), aside.c_str()) == 0) return 0;
    if (errno != ENOENT || (mkdir(folder.c_str(), BOARD_DIRECTORY_MODE) != 0 && errno != EEXIST)) break;
    /* Whatever the umask; and never through a link put in its place. */
    int made = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (made >= 0) {
      fchmod(made, BOARD_DIRECTORY_MODE);
      close(made);
    }
  }
  return unlink(realPath.c_str()) == 0 ? 0 : -1;
}

/* The lowest disk and processor priorities short of idle, so that the
** deletions wait for what the board's nodes do, yet still end on a disk
** that is never quiet.  The disk priority is set by number: best effort
** is class 2, the class sits above bit 13, 7 is its lowest level, and 1
** names a process. */
static void TakeLowPriority() {
  const int BEST_EFFORT = 2, CLASS_SHIFT = 13, LOWEST = 7, WHO_PROCESS = 1;
  syscall(SYS_ioprio_set, WHO_PROCESS, 0, (BEST_EFFORT << CLASS_SHIFT) | LOWEST);
  setpriority(PRIO_PROCESS, 0, 19);
}

/* In the remover: every name of the folder, then the folder (which stays
** when a later run has put new files in meanwhile; its remover takes
** them). */
static void DeleteFolderContents(const std::string &folder) {
  /* Never through a link put in the folder's place since it was looked at. */
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  DIR *d = fdopendir(fd);
  if (!d) {
    close(fd);
    return;
  }
  while (struct dirent *e = readdir(d)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    unlinkat(dirfd(d), e->d_name, 0);
  }
  closedir(d);
  rmdir(folder.c_str());
}

void DeleteSetAsideFiles(const std::string &realDirectory) {
  std::string folder = AsideFolderOf(realDirectory.empty() || realDirectory.back() == '/' ? realDirectory
                                                                                          : realDirectory + "/");
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return; /* none, or not ours */
  pid_t first = fork();
  if (first < 0) {
    DeleteFolderContents(folder); /* no process to be had: here and now */
    return;
  }
  if (first == 0) {
    close_range(3, ~0U, 0);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      if (null > 2) close(null);
    }
    setsid();
    /* Without a second process nothing is deleted now; the folder waits
    ** for the next run's remover. */
    if (fork() != 0) _exit(0);
    TakeLowPriority();
    DeleteFolderContents(folder);
    _exit(0);
  }
  int status;
  while (waitpid(first, &status, 0) < 0 && errno == EINTR) {
  }
}
