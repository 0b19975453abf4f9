// The Design Insight figure: what each panel shows before and after a run and a sweep, and
// that failed and non-closed sweep points are marked apart from the good ones.
#include "column/insight_figure.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

const plot::Series* find_label(const std::vector<plot::Series>& series, const std::string& label) {
  const auto it = std::find_if(series.begin(), series.end(),
                               [&](const plot::Series& s) { return s.label == label; });
  return it == series.end() ? nullptr : &*it;
}

InsightFigureData phase_only(const BinarySystem& sys) {
  InsightFigureData d;
  d.mvc = std::string(sys.mvc_symbol);
  d.phase = phase_diagram(sys, 20);
  d.run_hint = "Run a simulation to see the column limits of its run.";
  return d;
}

TEST(InsightFigure, BeforeAnyRunThePhaseDiagramAndAHint) {
  const plot::Figure ew = build_insight_figure(phase_only(kEthanolWaterSystem));
  ASSERT_EQ(ew.panels.size(), 3u);
  EXPECT_EQ(ew.panels[0].title, "Phase Diagram (760 mmHg)");
  EXPECT_EQ(ew.panels[0].note, "azeotrope x = 0.912, 78.17 \u00b0C");
  ASSERT_NE(find_label(ew.panels[0].series, "azeotrope"), nullptr);
  EXPECT_EQ(ew.panels[1].note, "Run a simulation to see the column limits of its run.");
  EXPECT_EQ(ew.panels[1].xlabel, "x (EtOH)");

  const plot::Figure mi = build_insight_figure(phase_only(kMethanolIsopropanolSystem));
  EXPECT_EQ(mi.panels[0].note, "no azeotrope");
  // Beside the model's azeotrope, the measured one where the system record has it.
  // A value, its sign and its unit are held together by no-break spaces.
  std::string note =
      azeotrope_note(Azeotrope{0.912, 78.17}, kEthanolWaterSystem.measured_azeotrope);
  EXPECT_NE(note.find("78.17\u00a0\u00b0C"), std::string::npos);
  EXPECT_NE(note.find("x\u00a0\u2248\u00a00.894"), std::string::npos);
  for (std::size_t at = 0; (at = note.find("\u00a0", at)) != std::string::npos;)
    note.replace(at, 2, " ");
  EXPECT_EQ(note,
            "azeotrope, model: x = 0.912, 78.17 \u00b0C\nmeasured: x \u2248 0.894, 78.15 \u00b0C");
  EXPECT_EQ(azeotrope_note(std::nullopt, kMethanolIsopropanolSystem.measured_azeotrope),
            "no azeotrope");
  EXPECT_EQ(find_label(mi.panels[0].series, "azeotrope"), nullptr);
  // The temperature axis holds both boiling points.
  EXPECT_LT(mi.panels[0].ylim.lo, 64.7);
  EXPECT_GT(mi.panels[0].ylim.hi, 82.2);
}

TEST(InsightFigure, TheRunsLineNamesRAsTheResultTablesDo) {
  // Three significant digits would say 1.92 beside a table that says 1.916.
  InsightFigureData d = phase_only(kEthanolWaterSystem);
  LimitsView view;
  view.lines = {0.72, 0.07, 0.15, 1.0};
  view.R = 1.916;
  d.run = view;
  const plot::Figure fig = build_insight_figure(d);
  EXPECT_NE(find_label(fig.panels[1].series, "R = 1.916"), nullptr);
}

TEST(InsightFigure, SweepMarksFailedAndNonClosedPointsApart) {
  InsightFigureData d = phase_only(kEthanolWaterSystem);
  SweepView view;
  view.setting = Setting::reboiler_power_kW;
  view.from = 10;
  view.to = 40;
  SweepPoint good;
  good.failed = false;
  good.closed = true;
  good.xD = 0.7;
  good.xB = 0.05;
  good.Qc = 9;
  good.Qr = 11;
  SweepPoint open = good;
  open.closed = false;
  open.xD = 0.6;
  SweepPoint failed;  // failed by default
  for (auto [p, v] : {std::pair{good, 10.0}, {open, 20.0}, {failed, 30.0}, {good, 40.0}}) {
    p.value = v;
    view.points.push_back(p);
  }
  d.sweep = view;
  const plot::Figure f = build_insight_figure(d);
  const plot::Panel& p = f.panels[2];
  EXPECT_EQ(p.xlabel, "Reboiler Power (kW)");
  const plot::Series* xD = find_label(p.series, "xD");
  ASSERT_NE(xD, nullptr);
  EXPECT_EQ(xD->y[0], 0.7);
  EXPECT_TRUE(std::isnan(xD->y[1])) << "a non-closed point breaks the line";
  EXPECT_TRUE(std::isnan(xD->y[2])) << "a failed point breaks the line";
  const plot::Series* marked_open = find_label(p.series, "not closed");
  ASSERT_NE(marked_open, nullptr);
  EXPECT_EQ(marked_open->x, (std::vector<double>{20, 20}));
  EXPECT_EQ(marked_open->y, (std::vector<double>{0.6, 0.05}));
  EXPECT_EQ(marked_open->line, plot::LineStyle::none);
  const plot::Series* marked_failed = find_label(p.series, "failed");
  ASSERT_NE(marked_failed, nullptr);
  EXPECT_EQ(marked_failed->x, (std::vector<double>{30}));
  EXPECT_EQ(marked_failed->marker, plot::Marker::cross);
  ASSERT_TRUE(p.secondary.has_value());
  EXPECT_EQ(p.secondary->ylabel, "Duty (kW)");
  EXPECT_GE(p.secondary->ylim.hi, 11);
  // Every marker kind draws.
  const plot::Image image = plot::render(f, 600, 225);
  EXPECT_EQ(image.width, 600);
}

}  // namespace
}  // namespace velmora
