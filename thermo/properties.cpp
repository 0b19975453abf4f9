// Property correlations: Wilson, Antoine, densities, heat capacities, latent heats, viscosities.
#include "thermo/properties.hpp"

#include <cmath>

namespace velmora {

namespace {

constexpr double kKelvin = 273.15;
constexpr double kGasR = 8.20573e-05;  // m3 atm / (mol K)

template <class F>
Pair both(const Phys_properties& p, F f) {
  return {f(p.Comp1_para), f(p.Comp2_para)};
}

}  // namespace

Pair Phys_properties::Wilson(double x) const {
  const double G12 = Sys_para.Wilson[0];
  const double G21 = Sys_para.Wilson[1];
  const double x2 = 1 - x;
  const double S = G12 / (x + x2 * G12) - G21 / (x2 + x * G21);
  const double gamma1 = std::exp(-std::log(x + x2 * G12) + x2 * S);
  const double gamma2 = std::exp(-std::log(x2 + x * G21) - x * S);
  return {gamma1, gamma2};
}

Pair Phys_properties::LiqDensity() const {
  const double T_K = T + kKelvin;
  return both(*this, [T_K](const ComponentData& c) {
    const auto& [A, B, Tc, n] = c.rouL;
    return A / std::pow(B, std::pow(1 - T_K / Tc, n)) * 1000;
  });
}

Pair Phys_properties::VapDensity(double P_mmHg) const {
  const double T_K = T + kKelvin;
  return both(*this,
              [&](const ComponentData& c) { return (P_mmHg / 760) / (kGasR * T_K) * c.MW / 1000; });
}

Pair Phys_properties::HeatCapacityL() const {
  const double T_K = T + kKelvin;
  return both(*this, [T_K](const ComponentData& c) {
    const auto& [A, B, C, D, E] = c.CpL;
    return A + B * T_K + C * std::pow(T_K, 2) + D * std::pow(T_K, 3) + E * std::pow(T_K, 4);
  });
}

Pair Phys_properties::HeatCapacityV() const {
  const double T_K = T + kKelvin;
  return both(*this, [T_K](const ComponentData& c) {
    const auto& k = c.CpV;
    return k[0] + k[1] * T_K + k[2] * std::pow(T_K, 2) + k[3] * std::pow(T_K, 3) +
           k[4] * std::pow(T_K, 4) + k[5] * std::pow(T_K, 5) + k[6] * std::pow(T_K, 6);
  });
}

Pair Phys_properties::HeatVaporization() const {
  const double T_K = T + kKelvin;
  return both(*this, [T_K](const ComponentData& c) {
    const auto& [A, Tc, n] = c.lamda;
    return A * std::pow(1 - T_K / Tc, n);
  });
}

Pair Phys_properties::VaporPressure() const {
  return both(*this, [this](const ComponentData& c) {
    const auto& [A, B, C] = c.Pvap;
    return std::pow(10.0, A - B / (T + C));
  });
}

Pair Phys_properties::LiqViscosity() const {
  const double T_K = T + kKelvin;
  return both(*this, [T_K](const ComponentData& c) {
    const auto& [A, B, C, D] = c.visL;
    return std::pow(10.0, A + B / T_K + C * T_K + D * std::pow(T_K, 2));
  });
}

Pair Phys_properties::VapViscosity() const {
  const double T_K = T + kKelvin;
  return both(*this, [T_K](const ComponentData& c) {
    const auto& [A, B, C, D] = c.visG;
    return (A + B * T_K + C * std::pow(T_K, 2) + D * std::pow(T_K, 3)) / 10000;
  });
}

Pair Phys_properties::SurfaceTension() const {
  const double T_K = T + kKelvin;
  return both(*this, [T_K](const ComponentData& c) {
    const auto& [A, Tc, n] = c.SurTen;
    return A * std::pow(1 - T_K / Tc, n);
  });
}

double normal_boiling_point(const ComponentData& c) {
  const auto& [A, B, C] = c.Pvap;
  return B / (A - std::log10(760.0)) - C;
}

}  // namespace velmora
