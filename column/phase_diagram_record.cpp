// The phase diagram as a JSON object, for the batch tool and the browser.
#include "column/phase_diagram_record.hpp"

#include <string>

#include "column/run_record.hpp"

namespace velmora {

nlohmann::json azeotrope_record(const std::optional<Azeotrope>& azeotrope) {
  return azeotrope ? nlohmann::json{{"x", azeotrope->x}, {"T", azeotrope->T_C}} : nlohmann::json();
}

nlohmann::json phase_diagram_record(const BinarySystem& sys, const PhaseDiagram& d) {
  nlohmann::json j;
  j["system"] = std::string(sys.name);
  j["x"] = json_numbers(d.x);
  j["T_bubble"] = json_numbers(d.T_bubble);
  j["y"] = json_numbers(d.y);
  j["T_dew"] = json_numbers(d.T_dew);
  j["boiling_points"] = {json_number(d.boiling_points[0]), json_number(d.boiling_points[1])};
  j["azeotrope"] = azeotrope_record(d.azeotrope);
  return j;
}

}  // namespace velmora
