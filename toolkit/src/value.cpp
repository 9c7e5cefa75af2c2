/*
 * Implements Map as a list of key and value pairs searched from the front, which keeps insertion
 * order and makes lookups linear.
 */
#include "toolkit/value.h"

#include <algorithm>

namespace toolkit {

Map::Map(std::initializer_list<Entry> entries) {
  // Goes through set, so a repeated key keeps its first place and takes its last value.
  for (const auto& [key, value] : entries) set(key, value);
}

void Map::set(std::string key, Value value) {
  for (auto& entry : entries_) {
    if (entry.first == key) {
      entry.second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(std::move(key), std::move(value));
}

const Value* Map::find(std::string_view key) const {
  for (const auto& entry : entries_) {
    if (entry.first == key) return &entry.second;
  }
  // Null means the key is absent; a key that holds a null value gives a pointer to that value.
  return nullptr;
}

bool Map::erase(std::string_view key) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

// Order counts: the same pairs added in a different order compare unequal.
bool Map::operator==(const Map& other) const { return entries_ == other.entries_; }

}  // namespace toolkit
