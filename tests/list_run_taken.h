// An entry as the bulletin's reading of a run of list lines hands it over, kept for comparison:
// for the list-run tests and the list-run fuzz target, which hold every reading to the reading
// of each line.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "counterfield/list_entry.h"

namespace tik {

// Where its line begins in the run, its name, count and description.
struct Taken {
  std::size_t at;
  std::string name;
  Int16 count;
  std::string description;

  bool operator==(const Taken&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Taken& t) {
  return out << "{at " << t.at << " " << t.name << " " << t.count << " \"" << t.description
             << "\"}";
}

// What a reading of a run is handed (`each(entry, at)`): the entries counted at least `floor`
// times go into `taken`.
inline auto TakeInto(std::vector<Taken>& taken, Int16 floor) {
  return [&taken, floor](EntryReading& reading, std::size_t at) {
    if (reading.count >= floor)
      taken.push_back({at, std::string(reading.name), reading.count, reading.Description()});
  };
}

}  // namespace tik
