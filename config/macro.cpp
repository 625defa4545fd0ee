/*
 * Turns a list of macros into the byte block the keyboard holds, and back. MacroAreaSizes works
 * out the bytes with and without names, FitMacroArea picks the form a given capacity can take, and
 * BuildMacroArea writes it: a 16-byte header, a table of 16-bit block offsets, then one block per
 * macro with its actions and name. ParseMacroArea walks the same layout the other way. A change to
 * the layout has to be made in the size sum, the writer and the reader together.
 */
#include "config/macro.h"

#include <algorithm>

#include "config/key_map_page.h"
#include "keys/key_table.h"

namespace tolvaren {
namespace {

constexpr std::uint16_t kPressBit = 0x8000;

// Low byte first, so 0x1234 is written as 34 12. Higher bits are dropped without notice: callers
// keep the value within 16 bits.
void Put16(std::span<std::uint8_t> out, std::size_t at, std::size_t value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

std::uint16_t Get16(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}

// The entry of a step's key, by the key's class.
PageEntry EntryOfMacroKey(KeyCode code) {
  // Asked first, so that an entry found here wins over the one the usage page below would give.
  const PageEntry special = ModifierOrMouseEntry(code);
  if (special.kind != entry_kind::kNone) return special;
  const UsagePair pair = UsagePairOfCode(code);
  const auto lo = static_cast<std::uint8_t>(pair.usage & 0xFF);
  const auto hi = static_cast<std::uint8_t>(pair.usage >> 8);
  switch (pair.page) {
    case usage_page::kKeyboard: return {entry_kind::kKeyboard, 0x02, lo};
    case usage_page::kConsumer: return {entry_kind::kConsumer, lo, hi};
    case usage_page::kGenericDesktop: return {entry_kind::kSystem, lo, hi};
    default: return {};  // no class, or a mouse code other than the five
  }
}

// Counts without the terminator. The size sum and the writer both use it, so they agree on a
// name's length.
std::size_t NameUnits(const MacroRecord& macro) { return macro.Name().size(); }

}  // namespace

std::u16string_view MacroRecord::Name() const {
  const auto end = std::find(name.begin(), name.end(), u'\0');
  return {name.data(), static_cast<std::size_t>(end - name.begin())};
}

// The text must not be a view of this record's own name: the fill comes first and would zero it
// before the copy.
void MacroRecord::SetName(std::u16string_view text) {
  name.fill(u'\0');
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), kMacroNameUnits - 1), name.begin());
}

std::span<const MacroAction> MacroRecord::Steps() const {
  // The clamp keeps a record whose count is beyond 2000 from being read past its array.
  return {actions.data(), std::min<std::size_t>(count, kMaxMacroActions)};
}

MacroRecord NewMacroRecord(std::u16string_view name, std::uint16_t id) {
  MacroRecord macro;
  macro.SetName(name);
  macro.cycles = 1;
  macro.isNew = 1;
  macro.id = id;
  macro.count = 0;
  return macro;
}

// With ids 1, 2 and 4 in use this gives 3. An id freed by a deletion is handed out again, which is
// why MacroListEditor::Store looks at isNew as well as at the id.
std::uint16_t FreeMacroId(const MacroList& macros) {
  for (std::uint16_t id = 1; id <= kMaxMacros; ++id) {
    if (std::none_of(macros.begin(), macros.end(), [id](const MacroRecord& m) { return m.id == id; })) {
      return id;
    }
  }
  return 0;
}

int MacroPosition(const MacroList& macros, std::uint32_t id) {
  const auto it = std::find_if(macros.begin(), macros.end(),
                               [id](const MacroRecord& m) { return m.id == id; });
  return it == macros.end() ? 0 : static_cast<int>(it - macros.begin());
}

std::u16string DefaultMacroName(std::u16string_view prefix, int number) {
  std::u16string name(prefix);
  for (const char digit : std::to_string(number)) name += static_cast<char16_t>(digit);
  return name;
}

std::size_t MacroAreaStatedSize(std::span<const std::uint8_t, kMacroAreaHeaderSize> header) {
  return Get16(header, 2);
}

// One macro with two actions and a 3-unit name: bare is 16 + 2 + 4 + 8 = 30 bytes, full is 30 + 6
// = 36.
MacroAreaSize MacroAreaSizes(const MacroList& macros) {
  MacroAreaSize size;
  size.bare = kMacroAreaHeaderSize + 2 * macros.size();
  std::size_t names = 0;
  for (const MacroRecord& macro : macros) {
    size.bare += 4 + 4 * macro.Steps().size();
    names += 2 * NameUnits(macro);
  }
  size.full = size.bare + names;
  return size;
}

MacroAreaFit FitMacroArea(const MacroAreaSize& sizes, std::size_t capacity) {
  const std::size_t room = std::min(capacity, kMaxMacroAreaSize);
  if (room >= sizes.full) return MacroAreaFit::WithNames;
  return room >= sizes.bare ? MacroAreaFit::WithoutNames : MacroAreaFit::DoesNotFit;
}

std::array<std::uint8_t, 4> EncodeMacroAction(const MacroAction& action) {
  const PageEntry entry = EntryOfMacroKey(action.key);
  // Pauses beyond what the 12-bit field holds are clamped, not wrapped.
  const std::uint32_t tens = std::min<std::uint32_t>(action.delay / 10, 0x0FFF);
  // A press of kind 1 with a delay of 125 ms gives 12 | 0x1000 | 0x8000 = 0x900C, stored as 0C 90;
  // the odd 5 ms are lost.
  std::uint16_t control = static_cast<std::uint16_t>(tens | ((entry.kind & 7u) << 12));
  if (action.state != static_cast<std::uint16_t>(MacroKeyState::Release)) control |= kPressBit;
  return {static_cast<std::uint8_t>(control & 0xFF), static_cast<std::uint8_t>(control >> 8), entry.b1,
          entry.b2};
}

bool BuildMacroArea(const MacroList& macros, std::span<std::uint8_t> buffer, bool withNames) {
  const MacroAreaSize sizes = MacroAreaSizes(macros);
  const std::size_t needed = withNames ? sizes.full : sizes.bare;
  // The upper limit keeps the total and the block offsets within 16 bits. A buffer larger than
  // needed is accepted: the fill below zeroes its tail, and the header states the buffer's size,
  // not the bytes used.
  if (buffer.size() < needed || buffer.size() > kMaxMacroAreaSize || macros.size() > kMaxMacros) {
    return false;
  }
  std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
  Put16(buffer, 0, kMacroAreaMagic);
  Put16(buffer, 2, buffer.size());
  Put16(buffer, 4, macros.size());
  Put16(buffer, 6, withNames ? 1 : 0);
  // The first block starts right behind the offset table, at 20 with two macros.
  std::size_t o = kMacroAreaHeaderSize + 2 * macros.size();
  for (std::size_t i = 0; i < macros.size(); ++i) {
    const MacroRecord& macro = macros[i];
    const std::span<const MacroAction> steps = macro.Steps();
    // A length of 0 makes ParseMacroArea keep the default name.
    const std::size_t nameUnits = withNames ? NameUnits(macro) : 0;
    Put16(buffer, kMacroAreaHeaderSize + 2 * i, o);
    Put16(buffer, o, steps.size());
    buffer[o + 2] = macro.cycles;
    buffer[o + 3] = static_cast<std::uint8_t>(nameUnits & 0xFF);
    o += 4;
    for (const MacroAction& step : steps) {
      const auto bytes = EncodeMacroAction(step);
      std::copy(bytes.begin(), bytes.end(), buffer.begin() + static_cast<std::ptrdiff_t>(o));
      o += 4;
    }
    for (std::size_t u = 0; u < nameUnits; ++u, o += 2) Put16(buffer, o, macro.name[u]);
  }
  return true;
}

MacroList ParseMacroArea(std::span<const std::uint8_t> area, std::u16string_view defaultNamePrefix) {
  MacroList macros;
  if (area.size() < kMacroAreaHeaderSize || Get16(area, 0) != kMacroAreaMagic) return macros;
  // Nothing past the stated size or the bytes actually read is trusted.
  const std::span<const std::uint8_t> bytes = area.first(std::min<std::size_t>(area.size(), Get16(area, 2)));
  // Read from area, not from bytes: a stated size below 16 leaves bytes shorter than the header,
  // while area's length was checked above.
  const std::size_t count = std::min<std::size_t>(Get16(area, 4), kMaxMacros);
  macros.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    MacroRecord& macro = macros.emplace_back();
    macro.isNew = 0;
    macro.id = static_cast<std::uint16_t>(i + 1);
    // Set before the block is looked at, so that a macro skipped below still has a name.
    macro.SetName(DefaultMacroName(defaultNamePrefix, static_cast<int>(i + 1)));
    const std::size_t offsetAt = kMacroAreaHeaderSize + 2 * i;
    if (offsetAt + 2 > bytes.size()) continue;
    const std::size_t block = Get16(bytes, offsetAt);
    // Also keeps the subtraction for room below from wrapping under zero.
    if (block + 4 > bytes.size()) continue;
    macro.cycles = bytes[block + 2];
    const std::size_t nameUnits = bytes[block + 3];
    const std::size_t stated = Get16(bytes, block);
    const std::size_t room = (bytes.size() - block - 4) / 4;
    const std::size_t steps = std::min({stated, room, static_cast<std::size_t>(kMaxMacroActions)});
    macro.count = static_cast<std::uint16_t>(steps);
    for (std::size_t j = 0; j < steps; ++j) {
      const std::size_t at = block + 4 + 4 * j;
      const std::uint16_t control = Get16(bytes, at);
      MacroAction& step = macro.actions[j];
      step.delay = (control & 0x0FFFu) * 10;
      step.key = DecodeMatrixEntry({static_cast<std::uint8_t>((control >> 12) & 7), bytes[at + 2], bytes[at + 3]});
      step.state = static_cast<std::uint16_t>((control & kPressBit) ? MacroKeyState::Press : MacroKeyState::Release);
    }
    // The name follows all the actions the block states; kept only when it is there whole.
    const std::size_t nameAt = block + 4 + 4 * stated;
    // The position comes from the stated count, not from the actions kept: a block stating 2500
    // actions keeps 2000, but its name still starts behind the 2500th.
    if (nameUnits != 0 && nameAt + 2 * nameUnits <= bytes.size()) {
      std::u16string name;
      for (std::size_t u = 0; u < nameUnits; ++u) name += static_cast<char16_t>(Get16(bytes, nameAt + 2 * u));
      macro.SetName(name);
    }
  }
  return macros;
}

}  // namespace tolvaren
