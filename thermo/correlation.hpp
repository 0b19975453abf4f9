// One temperature correlation of a pure-component property: its form, coefficients and the
// range of temperatures it was fitted over. Each property is evaluated in the model's units.
#pragma once

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The properties a system file gives per compound. The first five are what a run evaluates;
// the last three only tests and tables read and may be absent.
enum class Property {
  vapour_pressure,       // mmHg
  liquid_density,        // kg/m3
  heat_of_vaporization,  // kJ/mol
  liquid_heat_capacity,  // J/(mol K)
  liquid_viscosity,      // cP
  vapour_heat_capacity,  // J/(mol K)
  vapour_viscosity,      // cP
  surface_tension,       // dyne/cm
};
inline constexpr int kPropertyCount = 8;
inline constexpr int kRequiredProperties = 5;

// The file key of a property ("vapour_pressure") and its words ("vapour pressure").
std::string_view property_key(Property p);
std::string_view property_words(Property p);

// Forms. The first five are the sets fitted for the two built-in systems (T in degC for
// antoine, in K otherwise, the model's units); the eq forms are the public database's
// numbered equations in SI units (T in K), converted on evaluation.
enum class Form {
  antoine,     // log10(P/mmHg) = A - B / (T_C + C)
  rackett,     // g/cm3 = A / B^((1 - T/Tc)^n)             A B Tc n
  poly,        // c0 + c1 T + c2 T^2 + ... (up to 7 terms)
  watson,      // A (1 - T/Tc)^n                             A Tc n
  log10_poly,  // log10(cP) = A + B/T + C T + D T^2
  eq100,       // A + B T + C T^2 + D T^3 + E T^4
  eq101,       // exp(A + B/T + C ln T + D T^E)
  eq105,       // A / B^(1 + (1 - T/C)^D)                    kmol/m3
  eq106,       // A (1 - Tr)^(B + C Tr + D Tr^2 + E Tr^3)    A B C D E Tc; J/kmol, kmol/m3
  eq16,        // A + exp(B/T + C + D T + E T^2)
};

struct Correlation {
  Form form = Form::poly;
  std::array<double, 7> c{};  // coefficients in the form's order; unused ones zero
  // Range of validity, K; NaN where the file states none (not checked).
  double T_min_K = NAN, T_max_K = NAN;

  bool has_range() const { return !std::isnan(T_min_K) && !std::isnan(T_max_K); }
};

// The file word of a form ("antoine", "eq101") and the form of a word, if known.
std::string_view form_word(Form f);
std::optional<Form> form_of_word(std::string_view word);

// Coefficient count a form takes for a property (the poly form: up to 5, 7 or 4 terms), or
// nullopt where the form does not serve that property.
struct CoefficientCount {
  int minimum, maximum;
};
std::optional<CoefficientCount> coefficient_count(Property p, Form f);

// The property's value at T (degC) in the model's units; molar_mass (g/mol) converts the
// database's molar densities. Forms in K take T_K = T_C + kKelvinOffset, as the model does.
double evaluate(Property p, const Correlation& c, double T_C, double molar_mass);

// Integral of a liquid heat capacity from a to b (K), J/mol, by qags.
double integrate_heat_capacity(const Correlation& c, double a_K, double b_K);

// Temperature (degC) where a vapour-pressure correlation gives P_mmHg: the Antoine form
// solved exactly, the others by bisection on 50..1500 K. NaN where no root lies there.
double vapour_pressure_root(const Correlation& c, double P_mmHg);

}  // namespace velmora
