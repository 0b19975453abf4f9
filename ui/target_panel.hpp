// The Target panel of the Design Insight page: design to a wanted distillate or bottoms
// composition by varying R, the stages or the reboiler power, searched a slice at a time.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "column/target_design.hpp"
#include "ui/tcl.hpp"
#include "ui/widgets.hpp"

namespace velmora {

class MainApplication;

class TargetPanel {
 public:
  // Builds the panel as a labelled frame below `parent`, a low strip meant to span the page;
  // the owner places path().
  TargetPanel(tcl::Interp& interp, const std::string& parent, MainApplication& controller);
  ~TargetPanel();
  TargetPanel(const TargetPanel&) = delete;
  TargetPanel& operator=(const TargetPanel&) = delete;

  const std::string& path() const { return frame_; }

  // Starts a search from the controls and the simulation page's other settings, or stops the
  // one under way.
  void find_pressed();
  // Types the value found into the simulation page's entry and checks the typed value's run.
  void use_on_simulation_page();
  // The system or the mode changed: a search under way stops, the value found no longer holds.
  void settings_changed(const std::string& why);

  bool searching() const { return search_ != nullptr; }
  const std::optional<TargetResult>& result() const { return result_; }
  std::string status() const;
  std::string outcome() const;
  std::string curve_key() const;  // the value found and its run, or why none

  const std::string& key_select() const { return key_box_; }
  const std::string& value_entry() const { return value_entry_; }
  const std::string& vary_select() const { return vary_box_; }
  const std::string& find_button() const { return find_button_; }
  const std::string& use_button() const { return use_button_; }
  const std::string& curve_photo() const { return photo_; }

  static constexpr int kSliceMs = 30;
  static constexpr int kCurveWidth = 300, kCurveHeight = 100;

 private:
  void slice(unsigned long generation);
  void finish(const std::string& status);
  void show_outcome();
  // No outcome, no Use, no curve: what a refused request leaves.
  void clear_outcome();
  void draw_curve();
  void set_status(const Outcome& status);

  tcl::Interp& interp_;
  MainApplication& controller_;
  std::string frame_, key_box_, value_entry_, vary_box_, find_button_, use_button_;
  std::string outcome_label_, status_label_, curve_frame_, curve_label_, photo_;
  std::unique_ptr<TclVar> key_var_, value_var_, vary_var_;

  SimulationSettings base_;  // the settings the search held
  // What the simulation page's entries had typed that base_ does not hold, said with each line.
  std::string replaced_note_;
  std::string curve_key_;  // the label that says what the curve's marks are
  std::unique_ptr<TargetSearch> search_;
  std::optional<TargetResult> result_;
  unsigned long generation_ = 0;
  std::chrono::steady_clock::time_point last_draw_;

  tcl::TimerQueue timers_;
  tcl::Command find_cmd_, use_cmd_;
};

}  // namespace velmora
