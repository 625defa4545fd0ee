#pragma once
// The real keyboard through Linux hidraw nodes. Each top-level collection of a
// node is one interface: the node path names the first, "<node>#<n>" the n-th.

#include <memory>
#include <string>

#include "device/hid_backend.h"

namespace tolvaren {

std::shared_ptr<HidBackend> MakeHidrawBackend();

// Splits "<node>#<n>" into the node path and collection index n (0 without a suffix).
struct HidrawPath {
  std::string node;
  std::size_t collection = 0;
};
HidrawPath SplitHidrawPath(const std::string& path);
std::string MakeHidrawPath(const std::string& node, std::size_t collection);

}  // namespace tolvaren
