// The check of a simulation name, which becomes part of folder and file names: letters,
// digits, "-" and "_", at most a given number of characters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

inline constexpr int kFileNameLimit = 25;

// The problem with the name as the name field reports it, or nullopt for a usable name.
// The checks run in this order: characters, length, emptiness.
std::optional<std::string> file_name_problem(std::string_view name, int limit = kFileNameLimit);

}  // namespace velmora
