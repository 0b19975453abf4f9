// Property correlations by form: the fitted sets of the built-in systems, written exactly as
// the model has always evaluated them, and the public database's numbered equations.
#include "thermo/correlation.hpp"

#include <cmath>

#include "thermo/numerics.hpp"

namespace velmora {

namespace {

// Added to a degC temperature to give the K that every form except antoine takes.
constexpr double kKelvin = 273.15;             // as kKelvinOffset (systems.hpp)
// Converts the eq101 vapour pressure from Pa to mmHg. For example, 101325 Pa divided by this gives
// 760 mmHg.
constexpr double kPaPerMmHg = 101325.0 / 760;  // 1 mmHg in Pa

// Pairs a property's file key with its readable words.
struct PropertyName {
  std::string_view key, words;
};
// Indexed by the Property enumerator's value, so the rows must stay in the enum's order, one row
// per enumerator.
constexpr PropertyName kPropertyNames[kPropertyCount] = {
    {"vapour_pressure", "vapour pressure"},
    {"liquid_density", "liquid density"},
    {"heat_of_vaporization", "heat of vaporization"},
    {"liquid_heat_capacity", "liquid heat capacity"},
    {"liquid_viscosity", "liquid viscosity"},
    {"vapour_heat_capacity", "vapour heat capacity"},
    {"vapour_viscosity", "vapour viscosity"},
    {"surface_tension", "surface tension"},
};

// Indexed by the Form enumerator's value, both ways: form_word reads it by position and
// form_of_word turns a position back into a Form. Its order must therefore match the enum.
constexpr std::string_view kFormWords[] = {"antoine", "rackett", "poly",  "watson", "log10_poly",
                                           "eq100",   "eq101",   "eq105", "eq106",  "eq16"};

// Gives the database's SI value (Pa for vapour pressure, Pa·s for viscosity). evaluate converts it
// to the model's units.
double eq101(const Correlation& k, double T) {
  const auto& c = k.c;
  return std::exp(c[0] + c[1] / T + c[2] * std::log(T) + c[3] * std::pow(T, c[4]));
}

// Gives the heat capacity per kmol that the database fits. Every caller divides it by 1000.
double eq100(const Correlation& k, double T) {
  const auto& c = k.c;
  return c[0] + c[1] * T + c[2] * T * T + c[3] * std::pow(T, 3) + c[4] * std::pow(T, 4);
}

double eq16(const Correlation& k, double T) {
  const auto& c = k.c;
  return c[0] + std::exp(c[1] / T + c[2] + c[3] * T + c[4] * T * T);
}

// The built-in sets' polynomial, term by term as the model writes it.
double poly(const Correlation& k, double T) {
  const auto& c = k.c;
  double v = c[0] + c[1] * T + c[2] * (T * T) + c[3] * std::pow(T, 3);
  if (c[4] != 0) v += c[4] * std::pow(T, 4);
  if (c[5] != 0) v += c[5] * std::pow(T, 5);
  if (c[6] != 0) v += c[6] * std::pow(T, 6);
  return v;
}

// Heat capacity in J/(mol K) for the integral; the database's is per kmol.
double heat_capacity_J_molK(double T, void* p) {
  const auto& k = *static_cast<const Correlation*>(p);
  if (k.form == Form::eq16) return eq16(k, T) / 1000;
  return eq100(k, T) / 1000;
}

}  // namespace

// Looks the property up by its enumerator's value in kPropertyNames.
std::string_view property_key(Property p) {
  return kPropertyNames[static_cast<int>(p)].key;
}

std::string_view property_words(Property p) {
  return kPropertyNames[static_cast<int>(p)].words;
}

std::string_view form_word(Form f) {
  return kFormWords[static_cast<int>(f)];
}

// Linear search in which the first match wins. The match's index is cast back to Form, so "eq101"
// at index 6 gives Form::eq101.
std::optional<Form> form_of_word(std::string_view word) {
  for (int i = 0; i < static_cast<int>(std::size(kFormWords)); ++i)
    if (kFormWords[i] == word) return static_cast<Form>(i);
  return std::nullopt;
}

// Gives the inclusive range of coefficient counts a file may supply for this pair. A set longer
// than maximum would not fit the meaning the evaluator gives each slot.
std::optional<CoefficientCount> coefficient_count(Property p, Form f) {
  using P = Property;
  switch (p) {
    case P::vapour_pressure:
      if (f == Form::antoine) return CoefficientCount{3, 3};
      if (f == Form::eq101) return CoefficientCount{5, 5};
      break;
    case P::liquid_density:
      if (f == Form::rackett) return CoefficientCount{4, 4};
      if (f == Form::eq105) return CoefficientCount{4, 4};
      if (f == Form::eq106) return CoefficientCount{6, 6};
      break;
    // Surface tension takes only the watson form. The two properties share this case, and eq106 is
    // allowed for heat of vaporization alone.
    case P::heat_of_vaporization:
    case P::surface_tension:
      if (f == Form::watson) return CoefficientCount{3, 3};
      if (f == Form::eq106 && p == P::heat_of_vaporization) return CoefficientCount{6, 6};
      break;
    case P::liquid_heat_capacity:
      if (f == Form::poly) return CoefficientCount{1, 5};
      if (f == Form::eq16 || f == Form::eq100) return CoefficientCount{5, 5};
      break;
    case P::liquid_viscosity:
      if (f == Form::log10_poly) return CoefficientCount{4, 4};
      if (f == Form::eq101) return CoefficientCount{5, 5};
      break;
    case P::vapour_heat_capacity:
      if (f == Form::poly) return CoefficientCount{1, 7};
      if (f == Form::eq100) return CoefficientCount{5, 5};
      break;
    case P::vapour_viscosity:
      if (f == Form::poly) return CoefficientCount{1, 4};
      break;
  }
  // Any pair not listed above does not serve the property.
  return std::nullopt;
}

double evaluate(Property p, const Correlation& k, double T_C, double molar_mass) {
  const double T_K = T_C + kKelvin;
  const auto& c = k.c;
  switch (k.form) {
    case Form::antoine:
      // Works in degC, unlike the other forms. For example, with A=8, B=1500, C=230 and T_C=70,
      // the exponent is 8 - 1500/300 = 3, which gives 1000 mmHg.
      return std::pow(10.0, c[0] - c[1] / (T_C + c[2]));
    case Form::rackett:
      // A result in g/cm3 times 1000 gives kg/m3.
      return c[0] / std::pow(c[1], std::pow(1 - T_K / c[2], c[3])) * 1000;
    case Form::poly:
      // Vapour viscosity uses only four terms, scaled by 1/10000. Liquid heat capacity always sums
      // five written-out terms. Other properties (vapour heat capacity) go through poly with up to
      // seven terms.
      if (p == Property::vapour_viscosity)
        return (c[0] + c[1] * T_K + c[2] * (T_K * T_K) + c[3] * std::pow(T_K, 3)) / 10000;
      if (p == Property::liquid_heat_capacity)
        return c[0] + c[1] * T_K + c[2] * (T_K * T_K) + c[3] * std::pow(T_K, 3) +
               c[4] * std::pow(T_K, 4);
      return poly(k, T_K);
    case Form::watson:
      // At T_K equal to c[1] the base is zero and the result is 0. Above it the base is negative,
      // and pow gives NaN for a non-integer exponent.
      return c[0] * std::pow(1 - T_K / c[1], c[2]);
    case Form::log10_poly:
      return std::pow(10.0, c[0] + c[1] / T_K + c[2] * T_K + c[3] * (T_K * T_K));
    case Form::eq101: {
      const double v = eq101(k, T_K);
      return p == Property::vapour_pressure ? v / kPaPerMmHg : v * 1000;  // mmHg; cP
    }
    case Form::eq105:  // kmol/m3 times kg/kmol
      // Database kmol/m3 times molar mass (g/mol, which equals kg/kmol) gives kg/m3.
      return c[0] / std::pow(c[1], 1 + std::pow(1 - T_K / c[2], c[3])) * molar_mass;
    case Form::eq106: {
      // c[5] holds the critical temperature, so Tr is the reduced temperature, and the exponent is
      // a cubic in Tr.
      const double Tr = T_K / c[5];
      const double n = c[1] + c[2] * Tr + c[3] * Tr * Tr + c[4] * Tr * Tr * Tr;
      const double v = c[0] * std::pow(1 - Tr, n);
      // kmol/m3 times kg/kmol; J/kmol to kJ/mol
      return p == Property::liquid_density ? v * molar_mass : v / 1e6;
    }
    case Form::eq16:
      // Both forms give J/(kmol K), and dividing by 1000 gives J/(mol K).
      return eq16(k, T_K) / 1000;
    case Form::eq100:
      return eq100(k, T_K) / 1000;
  }
  // Reached only for a value outside the Form enumerators.
  return NAN;
}

// The poly form hands its first five coefficients to integrate_poly4. Every other form is
// integrated numerically through heat_capacity_J_molK, and the qags status is dropped.
double integrate_heat_capacity(const Correlation& k, double a_K, double b_K) {
  if (k.form == Form::poly)
    return integrate_poly4({k.c[0], k.c[1], k.c[2], k.c[3], k.c[4]}, a_K, b_K);
  return integrate_checked(&heat_capacity_J_molK, &k, a_K, b_K).value;
}

double vapour_pressure_root(const Correlation& k, double P_mmHg) {
  // Antoine solved for T_C. With A=8, B=1500, C=230 and P=1000 mmHg, this gives 1500/(8 - 3) - 230
  // = 70 degC.
  if (k.form == Form::antoine) return k.c[1] / (k.c[0] - std::log10(P_mmHg)) - k.c[2];
  // Compares logarithms, so the residual depends on the ratio of pressures. A zero or negative
  // pressure gives a non-finite value, which the finiteness checks reject.
  auto f = [&](double T_K) {
    return std::log(evaluate(Property::vapour_pressure, k, T_K - kKelvin, 0)) - std::log(P_mmHg);
  };
  // Bracket ends in K.
  double lo = 50, hi = 1500;
  double f_lo = f(lo), f_hi = f(hi);
  // Narrow the bracket until both ends are finite and of opposite sign, or give up.
  if (!(std::isfinite(f_lo) && std::isfinite(f_hi)) || f_lo * f_hi > 0) {
    bool found = false;
    // Scans 10 K steps upward from 50 K, and the first sign change is taken. f_hi is not refreshed
    // because the bisection compares only against f_lo.
    for (double a = 50; a < 1500 && !found; a += 10) {
      const double fa = f(a), fb = f(a + 10);
      if (std::isfinite(fa) && std::isfinite(fb) && fa * fb <= 0) {
        lo = a, hi = a + 10, f_lo = fa, found = true;
      }
    }
    if (!found) return NAN;
  }
  // Stops after 200 halvings or once the bracket is 1e-12 K wide. Each step keeps the half whose
  // ends still differ in sign from f_lo.
  for (int i = 0; i < 200 && hi - lo > 1e-12; ++i) {
    const double mid = (lo + hi) / 2, fm = f(mid);
    if ((fm < 0) == (f_lo < 0)) {
      lo = mid, f_lo = fm;
    } else {
      hi = mid;
    }
  }
  return (lo + hi) / 2 - kKelvin;
}

}  // namespace velmora
