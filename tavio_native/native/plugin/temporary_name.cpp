/*
 * Draws random letters until the resulting name is not taken.
 */
#include "temporary_name.h"

#include <unistd.h>

#include <random>

namespace tavio {

std::string TemporaryNameBeside(const std::string& path) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz";
  std::random_device random;
  // Both ends are included: 0 gives 'a' and 25 gives 'z'.
  std::uniform_int_distribution<int> letter(0, 25);
  for (;;) {
    std::string name = path + ".";
    for (int i = 0; i < 6; ++i) name += kLetters[letter(random)];
    name += ".part";
    if (::access(name.c_str(), F_OK) != 0) return name;
  }
}

}  // namespace tavio
