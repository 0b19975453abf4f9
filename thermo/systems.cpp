// The systems of this run: the built-ins and the library read from the shipped files at first
// use, then the user's files as they are loaded; one table of names and aliases for them all.
#include "thermo/systems.hpp"

#include <cctype>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "thermo/shipped_systems.hpp"
#include "thermo/system_file.hpp"

namespace velmora {

namespace {

// Casts each char to unsigned char before std::tolower, because passing a negative char value is
// undefined; only ASCII-style per-byte lowering is done.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "Acetone + Water", "acetone/water" and "acetone / water" all read "acetone/water".
std::string joined(std::string_view name) {
  std::string s = lower(name);
  // Separators are tried in this order and only the first one found splits the name. For example,
  // "Acetone + Water" lowers to "acetone + water", splits at " + " into "acetone" and "water", and
  // returns "acetone/water".
  for (std::string_view sep : {" + ", " / ", "/"}) {
    if (const auto at = s.find(sep); at != std::string::npos) {
      std::string a = s.substr(0, at), b = s.substr(at + sep.size());
      auto strip = [](std::string& t) {
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.erase(0, 1);
      };
      strip(a);
      strip(b);
      return a + "/" + b;
    }
  }
  return s;
}

// Filled in as data_source for each library pair whose file leaves it empty.
constexpr std::string_view kLibrarySource =
    "ChemSep v7.30 pure component data and Wilson pairs (Harry Kooijman and Ross Taylor), "
    "under the Artistic License 2.0";

// Owns every system of the run. The map and order hold pointers into the deques, which push_back
// never moves, so those pointers stay valid.
struct Registry {
  std::mutex mutex;
  std::deque<BinarySystem> systems;  // stable addresses
  std::vector<const BinarySystem*> order;
  std::map<std::string, const BinarySystem*> names;  // lower-case alias -> system
  std::deque<ComponentData> compounds;               // the library's, which a user's file may name
  std::vector<const ComponentData*> known;
  std::size_t builtin_count = 0;

  Registry() {
    SystemFile builtin =
        read_system_file(kBuiltinSystemsText, "builtin.vsys", SystemOrigin::built_in);
    // Built-ins go in first, so indices 0 to builtin_count - 1 are exactly the built-ins;
    // same_pair_as_builtin and builtin_system rely on this.
    for (BinarySystem& s : builtin.systems) add(std::move(s));
    builtin_count = systems.size();
    SystemFile library = read_system_file(kLibraryText, "library.vsys", SystemOrigin::library);
    for (BinarySystem& s : library.systems) {
      // A pair the program has built in is shown once, as the built-in.
      if (same_pair_as_builtin(s)) continue;
      if (s.data_source.empty()) s.data_source = std::string(kLibrarySource);
      add(std::move(s));
    }
    // With this spare room, up to 4096 user systems can be added without reallocating order, so a
    // span from all_systems keeps pointing at live storage.
    order.reserve(order.size() + 4096);  // user files rarely move the list
    for (ComponentData& c : library.compounds) compounds.push_back(std::move(c));
    // Filled only after every compound is in the deque; these pointers are what user files may
    // name as components.
    for (const ComponentData& c : compounds) known.push_back(&c);
  }

  bool same_pair_as_builtin(const BinarySystem& s) const {
    for (std::size_t i = 0; i < builtin_count; ++i) {
      const BinarySystem& b = systems[i];
      // CAS numbers are compared in component order, which matches because component 1 is always
      // the lower boiler in both files.
      if (b.more_volatile.cas == s.more_volatile.cas && b.less_volatile.cas == s.less_volatile.cas)
        return true;
    }
    return false;
  }

  // The system already known by this system's name, if any. (Short names may repeat: the
  // first system keeps its own.)
  std::optional<std::string> taken(const BinarySystem& s) const {
    // Searches all aliases, so a new name that equals another system's pair alias such as
    // "acetone/water" counts as taken.
    if (auto it = names.find(lower(s.name)); it != names.end()) return it->second->name;
    return std::nullopt;
  }

  const BinarySystem& add(BinarySystem s) {
    systems.push_back(std::move(s));
    const BinarySystem* p = &systems.back();
    order.push_back(p);
    // emplace leaves an existing key alone, so an alias already held by an earlier system stays
    // with it.
    for (const std::string& alias : system_aliases(*p)) names.emplace(alias, p);  // first wins
    return *p;
  }
};

Registry& registry() {
  // Built on first call, which the inline kEthanolWaterSystem reference triggers during static
  // initialisation.
  static Registry r;
  return r;
}

}  // namespace

std::vector<std::string> system_aliases(const BinarySystem& sys) {
  // Example: components with a name, a differing short name and a CAS number each give 3 names, so
  // 3 × 3 pairs × 2 orders = 18 pair aliases, plus the system name and short name.
  std::vector<std::string> out{lower(sys.name)};
  if (!sys.short_name.empty()) out.push_back(lower(sys.short_name));
  auto names_of = [](const ComponentData& c) {
    std::vector<std::string> n{lower(c.name)};
    if (!c.short_name.empty() && lower(c.short_name) != n[0]) n.push_back(lower(c.short_name));
    // CAS numbers are added without lowering.
    if (!c.cas.empty()) n.push_back(c.cas);
    return n;
  };
  for (const std::string& a : names_of(sys.more_volatile))
    for (const std::string& b : names_of(sys.less_volatile)) {
      out.push_back(a + "/" + b);
      out.push_back(b + "/" + a);
    }
  return out;
}

// This lookup takes no lock, is case-sensitive, and searches the built-ins only.
const BinarySystem& builtin_system(std::string_view name) {
  Registry& r = registry();
  for (std::size_t i = 0; i < r.builtin_count; ++i)
    if (r.systems[i].name == name) return r.systems[i];
  throw std::logic_error("no built-in system " + std::string(name));
}

std::span<const BinarySystem* const> all_systems() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // The span refers to order itself, and it is returned after the lock is released.
  return r.order;
}

const BinarySystem* find_system(std::string_view name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // The exact lowered text is tried before the joined form. "Water + Acetone" misses as "water +
  // acetone" but hits as "water/acetone", because aliases hold both orders.
  for (const std::string& key : {lower(name), joined(name)})
    if (auto it = r.names.find(key); it != r.names.end()) return it->second;
  return nullptr;
}

BinarySystem read_system_text(std::string_view text, std::string_view file) {
  Registry& r = registry();
  std::vector<BinarySystem> read =
      read_system_file(text, file, SystemOrigin::user_file, r.known).systems;
  if (read.size() != 1)
    throw SystemFileError(
        std::string(file), 0, "",
        "a system file holds one [system] section, this one " + std::to_string(read.size()));
  return std::move(read.front());
}

namespace {

const BinarySystem& add_user_system(std::string_view text, std::string_view file,
                                    std::string path) {
  // The text is parsed and checked before the lock is taken, so a faulty file throws before the
  // registry changes.
  BinarySystem sys = read_system_text(text, file);
  // The text is kept so that loading it again matches the identical-text check below.
  sys.text = text;
  sys.file = std::move(path);
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // The same text loaded again (a remembered file at the next start, a pickled run) is the
  // system already there.
  if (auto it = r.names.find(lower(sys.name)); it != r.names.end() && it->second->text == text)
    return *it->second;
  // A name that matches a system with different text is refused instead of shadowing it.
  if (auto other = r.taken(sys))
    throw SystemFileError(std::string(file), 0, "name",
                          "the name " + sys.name + " is already used by " + *other);
  return r.add(std::move(sys));
}

}  // namespace

const BinarySystem& load_system_text(std::string_view text, std::string_view file) {
  return add_user_system(text, file, "");
}

const BinarySystem& load_system_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SystemFileError(path.string(), 0, "", "the file cannot be opened");
  std::ostringstream text;
  text << in.rdbuf();
  // The bare file name appears in error messages, while the full path is stored on the system.
  return add_user_system(text.str(), path.filename().string(), path.string());
}

std::string system_names_text() {
  std::string text;
  const auto systems = all_systems();
  // At most two names are listed. With exactly 2 systems this gives "\"A\" or \"B\"". With more it
  // gives "\"A\", \"B\"" and then the pair hint, since i + 1 never equals the size.
  const std::size_t shown = std::min<std::size_t>(systems.size(), 2);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text += i + 1 == systems.size() ? " or " : ", ";
    text += '"' + std::string(systems[i]->name) + '"';
  }
  if (systems.size() > shown) text += ", or a pair by its compounds, as \"acetone/water\"";
  return text;
}

}  // namespace velmora
