// Between the package's Python values and the core's: the settings as texts, JSON values, arrays
// of numbers.
#include "python/core.hpp"

namespace velmora::python {

// The views point into the caller's strings, so the array is usable only while `numbers` lives.
std::array<std::string_view, kCaseNumbers> views(const Numbers& numbers) {
  std::array<std::string_view, kCaseNumbers> v;
  for (std::size_t i = 0; i < kCaseNumbers; ++i) v[i] = numbers[i];
  return v;
}

// Puts "; " between the messages, so {"a", "b"} gives "a; b" and an empty list gives "".
std::string joined(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& p : problems) text += (text.empty() ? "" : "; ") + p;
  return text;
}

CheckedCase checked_or_throw(const std::string& system, const std::string& mode,
                             const Numbers& numbers, bool keywords) {
  CheckedCase c = check_case(system, mode, views(numbers));
  if (c.problems.empty()) return c;
  // Only messages that begin with `column "` are reworded, and only their first six characters, so
  // `column "R" ...` becomes `setting "R" ...`.
  if (keywords)
    for (std::string& p : c.problems)
      if (p.starts_with("column \"")) p.replace(0, 6, "setting");
  throw py::value_error(joined(c.problems));
}

py::object to_python(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null:
      return py::none();
    case nlohmann::json::value_t::boolean:
      return py::bool_(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return py::int_(j.get<long long>());
    // Unsigned values get their own branch so that numbers above the largest long long keep their
    // value.
    case nlohmann::json::value_t::number_unsigned:
      return py::int_(j.get<unsigned long long>());
    case nlohmann::json::value_t::number_float:
      return py::float_(j.get<double>());
    case nlohmann::json::value_t::string:
      return py::str(j.get_ref<const std::string&>());
    case nlohmann::json::value_t::array: {
      // The list is sized first and then filled by index, so the items keep the array's order.
      py::list list(j.size());
      for (std::size_t i = 0; i < j.size(); ++i) list[i] = to_python(j[i]);
      return list;
    }
    case nlohmann::json::value_t::object: {
      py::dict dict;
      for (const auto& [key, value] : j.items()) dict[py::str(key)] = to_python(value);
      return dict;
    }
    // Any other JSON kind, such as binary, becomes None.
    default:
      return py::none();
  }
}

py::array_t<double> array_of(const std::vector<double>& v) {
  return py::array_t<double>(static_cast<py::ssize_t>(v.size()), v.data());
}

py::object optional_int(const std::optional<int>& v) {
  return v ? py::object(py::int_(*v)) : py::object(py::none());
}

// A bound marked as integer is cut to long long so that it prints without a fraction.
py::object number_object(const Number& n) {
  return n.is_integer ? py::object(py::int_(static_cast<long long>(n.value)))
                      : py::object(py::float_(n.value));
}

}  // namespace velmora::python
