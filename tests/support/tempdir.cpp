/*
** tempdir.cpp -- see tempdir.h.
*/
#include "tempdir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TempDir::TempDir() {
  char templ[] = "/tmp/tarntest-XXXXXX";
  char *p = mkdtemp(templ);
  if (!p) abort();
  path_ = p;
  char buf[4096];
  if (getcwd(buf, sizeof buf)) previous_ = buf;
  if (chdir(path_.c_str()) != 0) abort();
}

TempDir::~TempDir() {
  if (!previous_.empty() && chdir(previous_.c_str()) != 0) {
  }
  /* A program under test may have left a background remover deleting
  ** files in the tree (platform/setaside.h): a name it took first stops
  ** one pass, and the next, a moment later, goes on from what is left. */
  std::error_code ec;
  for (int pass = 0; pass < 1000 && std::filesystem::exists(path_, ec); pass++) {
    if (std::filesystem::remove_all(path_, ec) == static_cast<std::uintmax_t>(-1)) usleep(1000);
  }
}

void TempDir::Write(const std::string &name, const std::string &content) const {
  std::filesystem::path p = std::filesystem::path(path_) / name;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << content;
}

std::string TempDir::Read(const std::string &name) const {
  std::ifstream in(std::filesystem::path(path_) / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempDir::Exists(const std::string &name) const {
  return std::filesystem::exists(std::filesystem::path(path_) / name);
}

long TempDir::Size(const std::string &name) const {
  struct stat st;
  std::string p = path_ + "/" + name;
  return stat(p.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}
