/*
** nodefixture.h -- a node in a temporary directory for unit tests: the
** configuration reset to its defaults, the session state cleared, the fake
** clock installed, and the data files closed afterwards.
*/
#ifndef TARN_TESTS_NODE_FIXTURE_H
#define TARN_TESTS_NODE_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>

#include "tempdir.h"

class NodeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::unique_ptr<TempDir> dir;
};

#endif
