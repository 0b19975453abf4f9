// The column model: reboiler and feed heat balances, flows, and stepping down the stages.
#include "column/stage_model.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <utility>

#include "column/number_text.hpp"
#include "thermo/equilibrium.hpp"
#include "thermo/mixture.hpp"
#include "thermo/numerics.hpp"

namespace velmora {

FeedCondition feed_condition(const BinarySystem& sys, const SimulationSettings& s) {
  FeedCondition f;
  const double F_mL = s.F_Lh * 1000 / 3600;  // mL/s
  const double rhoF = liquid_mixture_density(sys, s.zF, s.TF_C);
  f.F = F_mL / 1000000 * rhoF / (mean_molar_mass(sys, s.zF) / 1000);

  f.TbF =
      bubble_point_temperature(sys, s.zF, kColumnPressure_mmHg, sys.starts.feed_and_bottoms_T_C);
  // Latent heat at the feed temperature, sensible heat up to the bubble point.
  const double lambdaF = mixture_heat_of_vaporization(sys, s.zF, s.TF_C);
  const double Hf1 = integrate_poly4(sys.more_volatile.liquid_heat_capacity, s.TF_C + kKelvinOffset,
                                     f.TbF + kKelvinOffset);
  const double Hf2 = integrate_poly4(sys.less_volatile.liquid_heat_capacity, s.TF_C + kKelvinOffset,
                                     f.TbF + kKelvinOffset);
  f.q = 1 + (s.zF * Hf1 + (1 - s.zF) * Hf2) / (lambdaF * 1000);
  return f;
}

std::array<double, 2> operating_intersection(double R, double xD, double q, double zF) {
  const std::array<double, 2> at_feed{zF, rectifying_line(R, xD, zF)};
  if (q == 1) return at_feed;
  // (R/(R+1)) x - y = -xD/(R+1) and (q/(q-1)) x - y = zF/(q-1), by elimination with
  // partial pivoting.
  double a00 = R / (R + 1), a01 = -1, b0 = -xD / (R + 1);
  double a10 = q / (q - 1), a11 = -1, b1 = zF / (q - 1);
  if (std::fabs(a10) > std::fabs(a00)) {
    std::swap(a00, a10);
    std::swap(a01, a11);
    std::swap(b0, b1);
  }
  if (a00 == 0) return at_feed;
  const double l = a10 * (1 / a00);
  const double u11 = a11 - l * a01;
  if (u11 == 0) return at_feed;  // parallel lines
  const double y = (b1 - l * b0) / u11;
  const double x = (b0 - a01 * y) / a00;
  return {x, y};
}

StageModel::StageModel(const BinarySystem& sys, const SimulationSettings& settings,
                       std::ostream& out)
    : sys_(sys), s_(settings), out_(out), feed_(feed_condition(sys, settings)) {
  // The feed depends on the settings alone: solved once, not on every evaluation.
  const auto points = 2 * static_cast<std::size_t>(std::max(settings.stages, 0)) + 1;
  state_.xp.reserve(points);
  state_.yp.reserve(points);
}

double StageModel::column_residual(double xB) {
  const SimulationSettings& s = s_;
  ColumnState& st = state_;
  const double R = s.R;

  // Reboiler vapour from the reboiler duty and the latent heat at the bottoms bubble point.
  const double Qreb = (s.reboiler_efficiency_pct / 100) * s.reboiler_power_kW;
  const double TbB =
      bubble_point_temperature(sys_, xB, kColumnPressure_mmHg, sys_.starts.feed_and_bottoms_T_C);
  const double yB = equilibrium_vapour(sys_, xB, kColumnPressure_mmHg);
  st.lambdaB = mixture_heat_of_vaporization(sys_, yB, TbB);
  st.Vb = Qreb / st.lambdaB;

  const double F = feed_.F;
  const double q = feed_.q;
  st.V = st.Vb + (1 - q) * F;
  st.D = st.V / (R + 1);
  st.L = st.V - st.D;
  st.B = F - st.D;
  st.Lb = st.L + q * F;
  st.xD = (F * s.zF - st.B * xB) / st.D;
  st.xint = operating_intersection(R, st.xD, q, s.zF);

  st.xp.assign(1, st.xD);
  st.yp.assign(1, st.xD);
  lines_.clear();
  double x_prev = st.xD;
  double y = st.xD;
  double Eo_next = 0;
  for (int k = 1; k <= s.stages; ++k) {
    st.yp.push_back(y);
    const auto [T, xeq] = dew_point(sys_, y, kColumnPressure_mmHg);
    const double mu = liquid_mixture_viscosity(sys_, xeq, T);
    // Once per stage, shared by both candidates.
    const double m = equilibrium_slope(sys_, xeq, kColumnPressure_mmHg);
    // O'Connell's correlation of overall stage efficiency with viscosity times relative
    // volatility, here with the slope m standing for the volatility.
    const double viscosity_term = 0.503 * std::pow(mu, -0.226);
    const double EoR = viscosity_term * std::pow(m * (R + 1), -0.08);
    const double EoS = viscosity_term * std::pow(m * st.Vb / st.Lb, -0.08);
    // A stage takes the efficiency chosen at the end of the stage above it.
    const double Eo = k == 1 ? EoR : Eo_next;
    const double x = xeq + (1 - Eo) * (x_prev - xeq);
    st.xp.push_back(x);
    st.xp.push_back(x);
    lines_ += number_text(Eo);
    lines_ += '\n';

    if (x > st.xint[0]) {
      y = rectifying_line(R, st.xD, x);
      Eo_next = EoR;
    } else {  // also at xint and for NaN
      y = stripping_line(st.xint, xB, x);
      Eo_next = EoS;
    }
    st.yp.push_back(y);
    x_prev = x;
  }
  out_ << lines_;
  evaluated_ = true;
  last_xB_ = xB;
  last_residual_ = xB - st.xp.back();
  return last_residual_;
}

bool StageModel::last_evaluated_at(double xB) const {
  return evaluated_ && std::memcmp(&xB, &last_xB_, sizeof xB) == 0;
}

double StageModel::repeat_last_evaluation() {
  out_ << lines_;
  return last_residual_;
}

BottomsSolve solve_bottoms(StageModel& model) {
  auto residual = [&model](const std::array<double, 1>& xB, std::array<double, 1>& f) {
    f[0] = model.column_residual(xB[0]);
  };
  BottomsSolve r;
  const SolveResult<1> solved = solve<1>(residual, {model.system().starts.xB});
  r.xB_solved = solved.x[0];
  r.status = solved.status;
  // The solver usually ends on an evaluation at its answer: the check repeats it unchanged.
  const double check = model.last_evaluated_at(r.xB_solved) ? model.repeat_last_evaluation()
                                                            : model.column_residual(r.xB_solved);
  r.xB_check = std::fabs(check);
  return r;
}

}  // namespace velmora
