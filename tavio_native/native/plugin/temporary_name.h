// Files that appear under their name only once complete: they are written under a temporary name
// in the same folder (so that the rename publishing them is atomic), then renamed. Any thread.
#pragma once

#include <string>

namespace tavio {

// "<path>.<six random letters>.part", naming no file when chosen.
std::string TemporaryNameBeside(const std::string& path);

}  // namespace tavio
