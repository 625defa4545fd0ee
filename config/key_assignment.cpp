/*
 * Turns a user's choice into the record of a key slot. Resolve reduces each kind of choice to a
 * type, a value and an optional aux, AssignedAction lays these over the current record, and
 * AssignKey stores the result in the image.
 */
#include "config/key_assignment.h"

#include "config/config_image.h"

namespace tolvaren {

namespace {

// Joins several lambdas into one visitor, so std::visit fails to compile when a choice has no
// matching lambda.
template <class... Visitors>
struct Overloaded : Visitors... {
  using Visitors::operator()...;
};

struct Assigned {
  KeyActionType type = KeyActionType::Default;
  std::uint32_t value = 0;
  std::optional<std::uint16_t> aux;  // none: the slot's G-key code
};

Assigned Resolve(int slot, const KeyChoice& choice) {
  return std::visit(
      Overloaded{
          [](const assign::Default&) { return Assigned{}; },
          [slot](const assign::Key& key) {
            // Slot 4 given the code of row 4 becomes Default, so it does not count as assigned.
            if (key.code == 0 || KeySlotOfCode(key.code) == slot) return Assigned{};
            return Assigned{KeyActionType::Key, key.code, std::nullopt};
          },
          [](const assign::Mouse& mouse) { return Assigned{KeyActionType::Key, mouse.code, std::nullopt}; },
          [](const assign::Macro& macro) {
            if (!macro.id) return Assigned{};
            return Assigned{KeyActionType::PlayMacro, *macro.id, macro.cycles};
          },
          [](const assign::Media& media) { return Assigned{KeyActionType::Media, media.index, std::nullopt}; },
          [](const assign::Function& function) {
            return Assigned{KeyActionType::Function, function.number, std::nullopt};
          },
          [](const assign::Disabled&) { return Assigned{KeyActionType::Disabled, 0, std::nullopt}; },
      },
      choice);
}

}  // namespace

KeyAction AssignedAction(const KeyAction& current, int slot, const KeyChoice& choice) {
  const Assigned assigned = Resolve(slot, choice);
  KeyAction record = current;
  record.SetType(assigned.type);
  record.value = assigned.value;
  // On slot 256 a macro with 3 cycles leaves aux at 3, and a later Key choice restores 0x0301.
  record.aux = assigned.aux.value_or(GKeyAux(slot));
  return record;
}

void AssignKey(ConfigImage& image, int page, int slot, const KeyChoice& choice) {
  image.texts[static_cast<std::size_t>(RecordNumber(page, slot))].reset();
  KeyAction& record = image.Record(page, slot);
  // The record is both input and target, which works because AssignedAction returns a new value.
  record = AssignedAction(record, slot, choice);
}

}  // namespace tolvaren
