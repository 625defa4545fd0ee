#pragma once
// The lighting operations against a simulated keyboard, in a program folder
// of their own (language file with mode names, template user lighting file)
// and a fresh user data folder; the panel is a fake that logs what it was told.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "config/lighting_controller.h"
#include "device/device_link.h"
#include "device/keyboard_interfaces.h"
#include "device/sim/simulated_keyboard.h"
#include "files/tests/app_fixture.h"

namespace tolvaren::testing {

// Every call as one line of text, e.g. "tint 1022 10,20,30".
class FakeLightingView : public LightingView {
 public:
  void ClearModeList() override {
    modeList.clear();
    log.push_back("clear modes");
  }
  void AppendModeListItem(std::string_view name) override { modeList.emplace_back(name); }
  void SelectModeListItem(int position) override { log.push_back("select mode " + std::to_string(position)); }
  void ShowUserModeNames(std::span<const std::string> names) override {
    userModeNames.assign(names.begin(), names.end());
  }
  void ReplaceUserModeName(int index, std::string_view name) override {
    userModeNames.at(static_cast<std::size_t>(index)) = std::string(name);
  }
  void TintKey(KeyPosition key, Rgb c) override {
    log.push_back("tint " + std::to_string(key.value) + " " + FormatColour(c));
  }
  void ShowLightingValues(const LightingState&) override { log.push_back("show values"); }
  void ShowUserMode(const LightingState& s) override { log.push_back("show user mode " + std::to_string(s.userMode)); }
  void RestartPreview() override { log.push_back("restart preview"); }

  std::size_t Count(std::string_view prefix) const {
    std::size_t n = 0;
    for (const std::string& line : log) n += line.starts_with(prefix);
    return n;
  }

  std::vector<std::string> log;
  std::vector<std::string> modeList;
  std::vector<std::string> userModeNames;
};

// One command as the keyboard received it.
struct SentCommand {
  int command = 0;
  int length = 0;
  int offset = 0;
  std::vector<std::uint8_t> data;  // the request's payload, length bytes
};

class LightingTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    WriteBytes(ProgramFile("Lang0409.ini"),
               "[MODE]\n1=Wave\n2=Pulse\n3=Sweep\n12=Vertical\n20=Per key\n");
    WriteBytes(ProgramFile("Skins/UserDengColor_3.userd"), kTemplate);
    std::filesystem::create_directories(paths_.userDataDir);
    ASSERT_EQ(OpenKeyboardInterface(link.Device(), kCommandInterface), FindResult::Opened);
    link.SetConnected(true);
  }

  // What the keyboard received since the log was last cleared.
  std::vector<SentCommand> Sent() const {
    std::vector<SentCommand> out;
    for (const auto& p : keyboard->ReceivedPackets()) {
      SentCommand c{p.bytes[3], p.bytes[4], p.bytes[5] | (p.bytes[6] << 8), {}};
      const bool carriesData = c.command == 6 || c.command == 17;
      if (carriesData) c.data.assign(p.bytes.begin() + 8, p.bytes.begin() + 8 + c.length);
      out.push_back(std::move(c));
    }
    return out;
  }
  // What was sent since the log was cleared is one BeginTransfer, these
  // WriteParams (offset and bytes) and one EndTransfer.
  void ExpectWritesInOneTransfer(const std::vector<SentCommand>& expected) const {
    const std::vector<SentCommand> sent = Sent();
    ASSERT_EQ(sent.size(), expected.size() + 2);
    EXPECT_EQ(sent.front().command, 1);
    EXPECT_EQ(sent.back().command, 2);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(sent[i + 1].command, 6) << i;
      EXPECT_EQ(sent[i + 1].offset, expected[i].offset) << i;
      EXPECT_EQ(sent[i + 1].data, expected[i].data) << i;
    }
  }
  std::vector<int> Commands() const {
    std::vector<int> codes;
    for (const SentCommand& c : Sent()) codes.push_back(c.command);
    return codes;
  }

  void SetOfferedModes(std::initializer_list<std::uint8_t> modes) {
    DeviceInfoBlock info = keyboard->DeviceInfo();
    std::fill_n(info.begin() + device_info::ModesBegin, device_info::ModesCount, std::uint8_t{0});
    std::copy(modes.begin(), modes.end(), info.begin() + device_info::ModesBegin);
    keyboard->SetArea(sim::MemoryArea::DeviceInfo, info);
  }

  // The keyboard's three records: all zero but the bytes named.
  struct RecordByte {
    int profile;
    std::size_t offset;
    std::uint8_t value;
  };
  void SetRecords(std::initializer_list<RecordByte> bytes) {
    std::vector<std::uint8_t> params(kProfileParamsSize, 0);
    for (const RecordByte& b : bytes) params[RecordAddress(b.profile, b.offset)] = b.value;
    keyboard->SetArea(sim::MemoryArea::ProfileParams, params);
  }

  std::filesystem::path UserFile(int profile) const {
    return paths_.userDataDir / ("UserDengColor_" + std::to_string(profile) + ".userd");
  }

  // Mode 20 selected, ready to paint.
  void SelectPerKeyMode() {
    ASSERT_EQ(lighting.ReloadLighting(), LightingReload::Read);
    lighting.BuildModeTable();
    lighting.SelectMode(lighting.Modes().PositionOf(kPerKeyMode));
    ASSERT_EQ(lighting.State().mode, kPerKeyMode);
  }

  // Two user modes: Mode0 with a few keys; Mode3 with key 1 in green.
  static constexpr const char* kTemplate =
      "[PRESENTMODE]\nmode=0\n"
      "[MODENAME]\n0=Ocean\n1=Sunset\n3=Gaming\n"
      "[Mode0]\ntool=1\njcolor=1,2,3\ncolor=4,5,6\n0=0,0,255,0\n1=7,8,9,1\n2=0,255,0,0\n"
      "[Mode3]\ntool=0\njcolor=9,9,9\ncolor=8,8,8\n1=0,255,0,0\n";

  std::shared_ptr<sim::SimulatedKeyboard> keyboard = std::make_shared<sim::SimulatedKeyboard>();
  std::shared_ptr<HidBackend> backend = sim::MakeSimulatedBackend(keyboard);
  DeviceLink link{backend};
  DeviceCommands commands{link};
  FakeLightingView view;
  LightingController lighting{commands, view};
};

}  // namespace tolvaren::testing
