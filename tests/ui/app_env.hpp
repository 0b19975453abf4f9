// Shared by the shell and legal page tests: a main window built from the source tree's assets,
// with the browser replaced by a recorder of the addresses it is asked to open.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "tk_env.hpp"
#include "ui/app.hpp"

namespace velmora::test {

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override { build(); }
  // Closes the window and starts it again on the same settings file, as a new session.
  void restart() {
    app_.reset();
    settle(5);
    build();
  }
  void build() {
    ShellSettings s;
    s.scaling_factor = 1.35;
    s.asset_dir = std::filesystem::path(VELMORA_SOURCE_DIR) / "assets";
    s.open_url = [this](const std::string& url) { opened_.push_back(url); };
    // The folder dialog answers what the test put in folder_answer_.
    s.choose_folder = [this](tcl::Interp&, const std::string&) { return folder_answer_; };
    s.choose_system_file = [this](tcl::Interp&, const std::string&) { return file_answer_; };
    s.settings_file = settings_dir_.path() / "velmora" / "velmora.conf";
    app_ = std::make_unique<MainApplication>(tk(), s);
    settle();
  }
  void TearDown() override {
    app_.reset();
    settle(5);
  }
  MainApplication& app() { return *app_; }
  const std::vector<std::string>& opened() const { return opened_; }
  std::filesystem::path settings_file() const {
    return settings_dir_.path() / "velmora" / "velmora.conf";
  }
  std::optional<std::string> folder_answer_;
  std::optional<std::string> file_answer_;

 private:
  std::vector<std::string> opened_;
  testing::TempDir settings_dir_{"velmora_settings"};
  std::unique_ptr<MainApplication> app_;
};

}  // namespace velmora::test
