#pragma once
// The workspace routes on the vault's in-process harness, for the workspace test suites.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.hpp"
#include "workspaces/workspace_service.hpp"

namespace talvo::testing {

inline std::vector<std::string> sorted(std::vector<std::string> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

class WorkspaceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    migrate_workspaces(*h.store);
    register_workspace_routes(h.router, *h.context);
  }

  VaultHarness h;
};

}  // namespace talvo::testing
