#pragma once
// Where the presence monitor leaves the default matrix it reads at each
// connection: the configuration model's one copy, which key-map pages are
// encoded and decoded against.

#include "config/key_map_page.h"
#include "device/presence_port.h"

namespace tolvaren {

class ConfigDefaultMatrixStore final : public DefaultMatrixStore {
 public:
  void StoreDefaultMatrix(const KeyMapPage& matrix) override { SetCurrentDefaultMatrix(matrix); }
};

}  // namespace tolvaren
