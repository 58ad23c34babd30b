/*
** nodefixture.h -- a node in a temporary directory for unit tests: the
** configuration reset to its defaults, the session state cleared, the fake
** clock installed, and the data files closed afterwards.
*/
#ifndef TARN_TESTS_NODE_FIXTURE_H
#define TARN_TESTS_NODE_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tempdir.h"

class NodeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::unique_ptr<TempDir> dir;
};

/* The number of places where part stands in text, not overlapping. */
inline size_t Count(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) n++;
  return n;
}

#endif
