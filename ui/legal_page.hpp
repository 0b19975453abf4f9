// The legal information page: the notice, the contributors and the libraries the program is
// built with, in a read-only text whose licence names and reference addresses are links.
#pragma once

#include <string>
#include <vector>

#include "platform/browser.hpp"
#include "ui/tcl.hpp"
#include "ui/widgets.hpp"

namespace velmora {

class MainApplication;

// One piece of the legal text: its characters and the tag of its span ("" for plain text).
struct LegalTextPiece {
  std::string text;
  std::string tag;
};

// The text of the page, in order, and the address behind each link tag.
struct LegalText {
  std::vector<LegalTextPiece> pieces;
  std::vector<std::pair<std::string, std::string>> links;  // tag, web address
};

// The notice, contributors and libraries of Velmora as built.
const LegalText& velmora_legal_text();

class LegalInformationPage {
 public:
  LegalInformationPage(tcl::Interp& interp, const std::string& container,
                       MainApplication& controller, UrlOpener open_url);
  ~LegalInformationPage();
  LegalInformationPage(const LegalInformationPage&) = delete;
  LegalInformationPage& operator=(const LegalInformationPage&) = delete;

  const std::string& path() const { return frame_.path(); }
  const std::string& title_label() const { return label_; }
  const std::string& textbox() const { return textbox_; }
  // The link Tab has stepped to (its index in the text's links), -1 for none.
  int focused_link() const;

 private:
  void fill_text();
  std::string on_link(tcl::Args args);
  void step_link(int direction);

  tcl::Interp& interp_;
  UrlOpener open_url_;
  WidgetFrame frame_;
  std::string container_;
  std::string label_;
  std::string textbox_;
  std::string scrollbar_;
  int focused_link_ = -1;
  tcl::Command link_cmd_;
};

}  // namespace velmora
