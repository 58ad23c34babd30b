/*
** tempdir.h -- a temporary system directory for one test: created empty,
** made the current directory, removed with everything in it afterwards.
*/
#ifndef TARN_TESTS_SUPPORT_TEMPDIR_H
#define TARN_TESTS_SUPPORT_TEMPDIR_H

#include <string>

class TempDir {
 public:
  TempDir();  /* creates the directory and changes into it */
  ~TempDir(); /* changes back and removes it */
  const std::string &path() const { return path_; }
  /* Write a file (relative to the directory). */
  void Write(const std::string &name, const std::string &content) const;
  /* Read a whole file; empty when missing. */
  std::string Read(const std::string &name) const;
  bool Exists(const std::string &name) const;
  long Size(const std::string &name) const;

 private:
  std::string path_;
  std::string previous_;
};

#endif
