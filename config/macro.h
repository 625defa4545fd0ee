#pragma once
// Macros: the in-memory record of one macro and its steps, and the byte form
// of the keyboard's macro memory (the macro area).
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keys/key_code.h"

namespace tolvaren {

inline constexpr int kMaxMacros = 100;
inline constexpr int kMaxMacroActions = 2000;
inline constexpr int kMacroNameUnits = 250;  // with the terminator: 249 characters
inline constexpr std::uint32_t kMaxEnteredDelayMs = 40000;
inline constexpr std::uint32_t kMaxDeviceDelayMs = 40950;  // 12 bits of tens of ms

enum class MacroKeyState : std::uint16_t { Press = 0, Release = 1 };

// 8 bytes, little-endian.
struct MacroAction {
  std::uint32_t delay = 0;  // ms to wait after this step
  std::uint16_t key = 0;    // KeyCode
  std::uint16_t state = 0;  // MacroKeyState
  friend bool operator==(const MacroAction&, const MacroAction&) = default;
};
static_assert(sizeof(MacroAction) == 8);

// 16512 bytes, little-endian, stored exactly so in memory and in profile files.
struct MacroRecord {
  std::array<char16_t, kMacroNameUnits> name{};  // zero-terminated
  std::uint8_t cycles = 1;
  std::uint8_t pad0 = 0;
  std::uint16_t isNew = 0;  // 1: made in the editor and not applied yet
  std::uint16_t pad1 = 0;
  std::uint16_t id = 0;     // 1..100, unique within a list
  std::uint16_t count = 0;  // valid actions, 0..2000
  std::uint16_t pad2 = 0;
  std::array<MacroAction, kMaxMacroActions> actions{};

  // The name up to its terminator (at most kMacroNameUnits units).
  std::u16string_view Name() const;
  // Stores the name cut to 249 units, zero-filling the rest.
  void SetName(std::u16string_view text);
  std::span<const MacroAction> Steps() const;
};
static_assert(sizeof(MacroRecord) == 16512);
static_assert(offsetof(MacroRecord, cycles) == 500 && offsetof(MacroRecord, isNew) == 502 &&
              offsetof(MacroRecord, id) == 506 && offsetof(MacroRecord, count) == 508 &&
              offsetof(MacroRecord, actions) == 512);

using MacroList = std::vector<MacroRecord>;

// The editor's "add": name, cycles 1, isNew 1, the id, no actions.
MacroRecord NewMacroRecord(std::u16string_view name, std::uint16_t id);

// The smallest id 1..100 no macro of the list uses; 0 when all are taken.
std::uint16_t FreeMacroId(const MacroList& macros);

// 0-based position of the macro with the id, 0 when none has it.
int MacroPosition(const MacroList& macros, std::uint32_t id);

// The default name: the "MACRO_NEW_PREFIX" text followed by the number.
std::u16string DefaultMacroName(std::u16string_view prefix, int number);

// --- the macro area ---
inline constexpr std::size_t kMacroAreaHeaderSize = 16;
inline constexpr std::size_t kMaxMacroAreaSize = 0xFFFF;  // sizes and offsets are 16-bit
inline constexpr std::uint16_t kMacroAreaMagic = 0x55AA;

// The total size a macro area's header states (bytes 2..3).
std::size_t MacroAreaStatedSize(std::span<const std::uint8_t, kMacroAreaHeaderSize> header);

struct MacroAreaSize {
  std::size_t full = 0;  // with names
  std::size_t bare = 0;  // without names
};
MacroAreaSize MacroAreaSizes(const MacroList& macros);

// How a macro area goes into the keyboard's macro memory (bytes): whole,
// without its names, or not at all. Never more than an area can be.
enum class MacroAreaFit { WithNames, WithoutNames, DoesNotFit };
MacroAreaFit FitMacroArea(const MacroAreaSize& sizes, std::size_t capacity);

// The 4-byte encoding of one step: control word (delay / 10 clamped to 12
// bits, entry kind, bit 15 for a press), then the entry's two bytes.
std::array<std::uint8_t, 4> EncodeMacroAction(const MacroAction& action);

// Fills the whole buffer (its size is the area's total size). False, with
// nothing written, when the list does not fit the buffer or the buffer is
// larger than an area can be.
bool BuildMacroArea(const MacroList& macros, std::span<std::uint8_t> buffer, bool withNames);

// Reads an area from the keyboard, trusting none of it: no magic gives no
// macros; at most 100 macros and 2000 actions each; offsets, action counts
// and names are cut at the end of the area (the smaller of its length and
// its stated size). A macro whose block lies outside the area is kept empty
// so that later macros keep their positions. Ids are positions + 1; a macro
// without a name gets the default name with its position + 1.
MacroList ParseMacroArea(std::span<const std::uint8_t> area, std::u16string_view defaultNamePrefix);

}  // namespace tolvaren
