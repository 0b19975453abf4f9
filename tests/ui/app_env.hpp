// Shared by the shell and legal page tests: a main window built from the source tree's assets,
// with the browser replaced by a recorder of the addresses it is asked to open.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tk_env.hpp"
#include "ui/app.hpp"

namespace velmora::test {

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ShellSettings s;
    s.scaling_factor = 1.35;
    s.asset_dir = std::filesystem::path(VELMORA_SOURCE_DIR) / "assets";
    s.open_url = [this](const std::string& url) { opened_.push_back(url); };
    app_ = std::make_unique<MainApplication>(tk(), s);
    settle();
  }
  void TearDown() override {
    app_.reset();
    settle(5);
  }
  MainApplication& app() { return *app_; }
  const std::vector<std::string>& opened() const { return opened_; }

 private:
  std::vector<std::string> opened_;
  std::unique_ptr<MainApplication> app_;
};

}  // namespace velmora::test
