#pragma once
// The keyboard's command set: one operation per command, each returning a
// DeviceResult, with page and area transfers cut into 56-byte pieces.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "device/command_packet.h"
#include "device/device_link.h"

namespace tolvaren {

inline constexpr std::size_t kDeviceInfoSize = 44;
inline constexpr std::size_t kLightingRecordSize = 42;
inline constexpr std::size_t kProfileCount = 3;
inline constexpr std::size_t kProfileParamsSize = kLightingRecordSize * kProfileCount;  // 126
inline constexpr std::size_t kKeyPositions = 126;
inline constexpr std::size_t kKeyMapPageSize = kKeyPositions * 3;  // 378
inline constexpr std::size_t kKeyMapAreaSize = kKeyMapPageSize * kProfileCount;
inline constexpr std::size_t kDefaultMatrixSize = kKeyMapPageSize;
inline constexpr std::size_t kKeyColorProfileSize = 512;
inline constexpr std::size_t kKeyColorAreaSize = kKeyColorProfileSize * kProfileCount;
inline constexpr std::size_t kMacroUnitSize = 128;

using DeviceInfoBlock = std::array<std::uint8_t, kDeviceInfoSize>;
using KeyMapPage = std::array<std::uint8_t, kKeyMapPageSize>;

// Bytes of the DeviceInfoBlock the program reads; 0..9 are passed through.
namespace device_info {
inline constexpr std::size_t ActiveProfile = 10;
inline constexpr std::size_t MacroCapacity = 11;  // units of 128 bytes
inline constexpr std::size_t ModesBegin = 12;
inline constexpr std::size_t ModesCount = 32;
}  // namespace device_info

// The lighting mode numbers offered, in the keyboard's order, empty entries left out.
std::vector<std::uint8_t> OfferedLightingModes(const DeviceInfoBlock& info);
std::size_t MacroCapacityBytes(const DeviceInfoBlock& info);

// Watches the exchanges made through one DeviceCommands, and may stop them:
// how the device job queue counts progress and cancels a job between
// exchanges. Called on the thread making the exchanges.
class ExchangeObserver {
 public:
  virtual ~ExchangeObserver() = default;
  // Before each exchange; false stops it: nothing is sent and the command
  // returns Cancelled. The EndTransfer that closes a transfer begun on these
  // commands is the one exception: it still goes, once, without retries, so
  // that a conversation cut short leaves the keyboard out of its transfer.
  virtual bool BeforeExchange() = 0;
  // After each exchange, with its result.
  virtual void AfterExchange(DeviceResult result) = 0;
  // A conversation announces that about this many exchanges follow from now.
  virtual void Planned(std::size_t exchanges) = 0;
};

class DeviceCommands {
 public:
  // Time between framing and sending of EndTransfer and of codes 11 and 12.
  static constexpr int kSettleDelayMs = 10;

  explicit DeviceCommands(DeviceLink& link) : link_(link) {}
  DeviceLink& Link() { return link_; }
  // The observer of every later exchange (nullptr: none); it must outlive them.
  void SetObserver(ExchangeObserver* observer) { observer_ = observer; }
  // Tells the observer, if any, how many exchanges the caller is about to make.
  void PlanExchanges(std::size_t exchanges) {
    if (observer_) observer_->Planned(exchanges);
  }

  DeviceResult BeginTransfer();
  DeviceResult EndTransfer();
  // A BeginTransfer went out on these commands and its EndTransfer not yet.
  bool InTransfer() const { return inTransfer_; }
  DeviceResult Test();
  DeviceResult Command11();
  DeviceResult Command12();
  DeviceResult Command14();

  DeviceResult ReadDeviceInfo(DeviceInfoBlock& out);
  DeviceResult WriteDeviceInfo(const DeviceInfoBlock& info);

  // out receives all 56 reply data bytes (it must hold at least 56).
  DeviceResult ReadParams(std::uint8_t* out, std::uint8_t length, std::uint16_t offset);
  // length 1..56
  DeviceResult WriteParams(const std::uint8_t* bytes, std::uint8_t length, std::uint16_t offset);

  // page 0..2; above 2 PageOutOfRange with nothing sent.
  DeviceResult ReadKeyMap(KeyMapPage& out, unsigned page);
  DeviceResult WriteKeyMap(const KeyMapPage& page, unsigned pageIndex);
  DeviceResult ReadDefaultMatrix(KeyMapPage& out);

  // From the device offset (0: the start of the area); a count of 0 sends nothing.
  DeviceResult ReadMacroArea(std::uint8_t* out, std::size_t count, std::uint16_t offset = 0);
  DeviceResult WriteMacroArea(const std::uint8_t* bytes, std::size_t count);

  // Address profile × 512 + firstKey × 3; length 1..56 (n/3 keys, red, green, blue).
  DeviceResult WriteKeyColors(const std::uint8_t* bytes, std::uint8_t length, unsigned firstKey,
                              unsigned profile);
  // out receives all 56 reply data bytes.
  DeviceResult ReadKeyColors(std::uint8_t* out, std::uint8_t length, unsigned firstKey, unsigned profile);

  // Written once, no reply read: NoReply when not connected, else the write's outcome.
  DeviceResult EnterBootMode();

  // The exact bytes EnterBootMode sends: 04 00 00 EE EE, the rest 0, no checksum.
  static CommandPacket BootModePacket();

 private:
  // Every command goes through here: the observer's gate and count.
  DeviceResult Exchange(const CommandPacket& packet, Report& reply);
  DeviceResult Simple(DeviceCommand command);
  DeviceResult Settled(DeviceCommand command);
  DeviceResult ReadInto(DeviceCommand command, std::uint8_t length, std::uint16_t offset,
                        std::uint8_t* out, std::size_t copy);
  DeviceResult WriteFrom(DeviceCommand command, std::uint8_t length, std::uint16_t offset,
                         const std::uint8_t* bytes);
  // Pieces of at most 56 bytes over [0, count), at base + position.
  DeviceResult ReadPieces(DeviceCommand command, std::uint16_t base, std::uint8_t* out, std::size_t count);
  DeviceResult WritePieces(DeviceCommand command, std::uint16_t base, const std::uint8_t* bytes,
                           std::size_t count);

  DeviceLink& link_;
  ExchangeObserver* observer_ = nullptr;
  bool inTransfer_ = false;
};

}  // namespace tolvaren
