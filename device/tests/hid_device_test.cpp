// HidDevice over the simulated keyboard's interfaces: enumeration, opening,
// reads cut short by close, unplugging, the consumer-control events.
#include "device/hid_device.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <thread>

#include "device/hid_trace.h"
#include "device/hidraw_backend.h"
#include "device/keyboard_interfaces.h"
#include "device/sim/simulated_keyboard.h"
#include "device/tests/disturbed_call.h"

namespace tolvaren {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Each test gets a fresh simulated keyboard, and the backend is built over that same object. A
// test therefore acts on the hardware through keyboard and observes the result through device. The
// members are initialised in the order they are declared, and each one needs the one before it, so
// they must keep this order.
class HidDeviceTest : public ::testing::Test {
 protected:
  std::shared_ptr<sim::SimulatedKeyboard> keyboard = std::make_shared<sim::SimulatedKeyboard>();
  std::shared_ptr<HidBackend> backend = sim::MakeSimulatedBackend(keyboard);
  HidDevice device{backend};
};

TEST_F(HidDeviceTest, EnumeratesTheKeyboardsInterfaces) {
  ASSERT_TRUE(device.Enumerate());
  EXPECT_EQ(device.PathCount(), 3u);
  int command = 0, consumer = 0;
  // NextPath() hands out the list one entry at a time, so with three paths the fourth call gives
  // null and ends the loop. The calls after the loop check that the walk does not start again from
  // the front, and that a freed list reads as finished too.
  while (const HidInterfaceInfo* info = device.NextPath()) {
    // A match adds 1 and a mismatch 0, so the totals show that exactly one path fits each
    // interface, not merely that one was found.
    command += MatchesInterface(*info, kCommandInterface);
    consumer += MatchesInterface(*info, kConsumerInterface);
    EXPECT_EQ(VendorIdFromPath(info->path), kKeyboardVendorId);
    EXPECT_EQ(ProductIdFromPath(info->path), kKeyboardProductId);
  }
  EXPECT_EQ(command, 1);
  EXPECT_EQ(consumer, 1);
  EXPECT_EQ(device.NextPath(), nullptr);
  device.FreePaths();
  EXPECT_EQ(device.NextPath(), nullptr);
}

TEST_F(HidDeviceTest, NoInterfacesListsNothing) {
  // With the keyboard gone, enumeration still succeeds. An empty list is a valid answer, and
  // callers must not take it for a failure.
  keyboard->Unplug();
  ASSERT_TRUE(device.Enumerate());
  EXPECT_EQ(device.PathCount(), 0u);
  EXPECT_EQ(device.NextPath(), nullptr);
}

TEST_F(HidDeviceTest, OpensAndDescribesTheCommandInterface) {
  ASSERT_EQ(device.Open(sim::kCommandPath, true, true), HidOpenError::None);
  EXPECT_TRUE(device.IsOpen());
  EXPECT_EQ(device.UsagePage(), 0xFF1C);
  EXPECT_EQ(device.Usage(), 0x92);
  EXPECT_EQ(device.InputReportLength(), 64);
  EXPECT_EQ(device.OutputReportLength(), 64);
  // The device's own buffer has the length of one input report, so callers can pass its data and
  // size straight to Read().
  EXPECT_EQ(device.InputReportBuffer().size(), 64u);
  device.Close();
  EXPECT_FALSE(device.IsOpen());
}

TEST_F(HidDeviceTest, OpenErrorsAreDistinct) {
  EXPECT_EQ(device.Open("sim:no-such-interface", true, false), HidOpenError::NotFound);
  EXPECT_FALSE(device.IsOpen());
  keyboard->SetOpenDenied(true);
  EXPECT_EQ(device.Open(sim::kCommandPath, true, true), HidOpenError::PermissionDenied);
  // The search has to pass the refusal on rather than report that nothing was found, so that a
  // caller can tell a missing permission from a missing keyboard.
  EXPECT_EQ(OpenKeyboardInterface(device, kCommandInterface), FindResult::PermissionDenied);
  // The denial is lifted before the unplugging, so that the last result comes from the missing
  // interface alone.
  keyboard->SetOpenDenied(false);
  keyboard->Unplug();
  EXPECT_EQ(OpenKeyboardInterface(device, kCommandInterface), FindResult::NotFound);
}

TEST_F(HidDeviceTest, ReadTimeoutReturnsNothing) {
  ASSERT_EQ(device.Open(sim::kConsumerPath, true, false), HidOpenError::None);
  std::vector<std::uint8_t> buffer(3, 0xEE);
  // Starting at 99 shows that Read() itself sets the count to 0 when it times out, instead of
  // leaving it untouched.
  std::size_t got = 99;
  EXPECT_FALSE(device.Read(buffer.data(), buffer.size(), &got, 20));
  EXPECT_EQ(got, 0u);
  // A timeout is an ordinary outcome: the device stays open and can be read again.
  EXPECT_TRUE(device.IsOpen());
}

// Reports of an id the interface does not have are passed over, and the read
// goes on waiting until its first deadline, not a new one each time.
TEST_F(HidDeviceTest, ReportsOfOtherIdsDoNotStretchTheRead) {
  ASSERT_EQ(device.Open(sim::kConsumerPath, true, false), HidOpenError::None);
  constexpr std::uint8_t kOtherId = sim::kConsumerReportId + 1;
  // Starts as true, so the false expected below can only come from the call. The caller's thread
  // writes it, and RunDisturbed() joins that thread before returning, so reading it afterwards
  // needs no lock.
  bool read = true;
  const DisturbedCall run = RunDisturbed(
      [&] {
        std::uint8_t buffer[3];
        read = device.Read(buffer, sizeof buffer, nullptr, static_cast<int>(kDisturbedTimeout.count()));
      },
      [&](std::thread::native_handle_type) { keyboard->EmitConsumerReport({kOtherId, 0x11, 0x18}); });
  EXPECT_FALSE(read);
  EXPECT_GE(run.took, kDisturbedTimeout);
  // With a timeout of 300 ms and a report about every 20 ms, some 15 reports can arrive during a
  // correct read, which must still end before 1200 ms. A read that started over at each report
  // would go on until the reports stop at 3000 ms, far beyond the limit.
  EXPECT_LT(run.took, kKeptDeadline) << "the wait started over at each of " << run.disturbances << " reports";
  EXPECT_TRUE(device.IsOpen());
}

TEST_F(HidDeviceTest, CloseFromAnotherThreadCutsAnEndlessReadShort) {
  ASSERT_EQ(device.Open(sim::kConsumerPath, true, false), HidOpenError::None);
  auto reader = std::async(std::launch::async, [&] {
    std::uint8_t buffer[3];
    std::size_t got = 99;
    const bool ok = device.Read(buffer, sizeof buffer, &got, kInfiniteTimeout);
    return std::make_pair(ok, got);
  });
  // Gives the reader time to enter its wait, since the test is about a Close() that meets a read
  // already in progress.
  std::this_thread::sleep_for(milliseconds(50));
  const auto closedAt = Clock::now();
  device.Close();
  ASSERT_EQ(reader.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  // Timed from just before Close(), so the pause above does not count against the 500 ms.
  EXPECT_LT(Clock::now() - closedAt, milliseconds(500));
  // The cut-off read must report failure and also set the count to 0. The 99 it started with would
  // show up here if Read() returned without touching it.
  EXPECT_EQ(reader.get(), std::make_pair(false, std::size_t{0}));
}

TEST_F(HidDeviceTest, UnplugEndsAReadAndTheExistenceCheckSeesIt) {
  ASSERT_EQ(device.Open(sim::kConsumerPath, true, false), HidOpenError::None);
  EXPECT_TRUE(device.PathExists(sim::kConsumerPath));
  auto reader = std::async(std::launch::async, [&] {
    std::uint8_t buffer[3];
    // No timeout is given, so only the unplugging can end this read.
    return device.Read(buffer, sizeof buffer, nullptr, kInfiniteTimeout);
  });
  std::this_thread::sleep_for(milliseconds(20));
  keyboard->Unplug();
  ASSERT_EQ(reader.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_FALSE(reader.get());
  EXPECT_FALSE(device.PathExists(sim::kConsumerPath));

  keyboard->Plug();
  EXPECT_TRUE(device.PathExists(sim::kConsumerPath));
  // The same device object is used again with no Close() in between, so opening must work from
  // whatever state the unplugging left behind.
  ASSERT_EQ(OpenKeyboardInterface(device, kConsumerInterface), FindResult::Opened);
  // Sent only once the interface is open again, so the read below shows that the new connection
  // delivers reports.
  keyboard->EmitConsumerEvent(sim::event::ProfileChanged);
  std::uint8_t buffer[3];
  EXPECT_TRUE(device.Read(buffer, sizeof buffer, nullptr, 1000));
}

TEST_F(HidDeviceTest, ConsumerEventsUnpackToTheirCodes) {
  ASSERT_EQ(OpenKeyboardInterface(device, kConsumerInterface), FindResult::Opened);
  EXPECT_EQ(device.InputReportLength(), 3);
  for (const std::uint16_t code : {sim::event::ProfileChanged, sim::event::AlternateIcon, sim::event::RestoreIcon}) {
    keyboard->EmitConsumerEvent(code);
    // This is a reference to the device's own buffer, which each round fills anew. A code left
    // from the round before would fail the comparison, because the three codes are expected in
    // turn.
    auto& buffer = device.InputReportBuffer();
    std::size_t got = 0;
    ASSERT_TRUE(device.Read(buffer.data(), buffer.size(), &got, 1000));
    ASSERT_TRUE(device.UnpackInputReport(buffer.data(), got));
    // Must stop the test when nothing was unpacked, because front() on an empty container is
    // undefined.
    ASSERT_FALSE(device.InputData().empty());
    EXPECT_EQ(device.InputData().front().FirstUsage(), code);
  }
}

TEST_F(HidDeviceTest, CommandRepliesDoNotReachTheConsumerInterface) {
  // A second device on the same backend, so both interfaces belong to one keyboard. Both are
  // opened before the request is written, otherwise a reply sent to the wrong one could go
  // unnoticed.
  HidDevice command(backend);
  ASSERT_EQ(OpenKeyboardInterface(command, kCommandInterface), FindResult::Opened);
  ASSERT_EQ(OpenKeyboardInterface(device, kConsumerInterface), FindResult::Opened);
  const Report request = CommandPacket::Make(DeviceCommand::Test, 0, 0).bytes;
  ASSERT_TRUE(command.Write(request.data(), request.size(), nullptr, 1000));
  std::uint8_t buffer[64];
  EXPECT_TRUE(command.Read(buffer, sizeof buffer, nullptr, 1000));
  // The reply has already been read from the command interface by now, so a short wait of 20 ms is
  // enough to show that no copy came here.
  EXPECT_FALSE(device.Read(buffer, 3, nullptr, 20));
}

// An interface whose report descriptor is broken: it opens but cannot be described.
class BrokenDescriptorBackend final : public HidBackend {
 public:
  class Connection final : public HidConnection {
   public:
    IoResult Read(std::uint8_t*, std::size_t, int) override { return {IoStatus::Failed, 0}; }
    IoResult Write(const std::uint8_t*, std::size_t, int) override { return {IoStatus::Failed, 0}; }
    // Only records the call, so that the test can see whether HidDevice let go of a connection it
    // could not use.
    void Cancel() override { cancelled = true; }
    std::vector<std::uint8_t> ReportDescriptorBytes() const override { return {0x05, 0x0C, 0x09, 0x01, 0xA1}; }
    std::size_t CollectionIndex() const override { return 0; }
    std::uint16_t VendorId() const override { return kKeyboardVendorId; }
    std::uint16_t ProductId() const override { return kKeyboardProductId; }
    bool cancelled = false;
  };
  bool Enumerate(std::vector<HidInterfaceInfo>& out) override {
    // The entry carries the keyboard's vendor and product ids, so the search by interface is
    // offered something that claims to be the keyboard. assign() replaces whatever the caller's
    // list held.
    out.assign(1, HidInterfaceInfo{"broken", kKeyboardVendorId, kKeyboardProductId, 0x0C, 0x01, 3, 0, 0});
    return true;
  }
  HidOpenResult Open(const std::string&, bool, bool) override {
    last = std::make_shared<Connection>();
    // The backend itself reports success. The error the test expects must therefore come from
    // HidDevice, once it has tried to make sense of the descriptor.
    return {last, HidOpenError::None};
  }
  bool Exists(const std::string&) override { return true; }
  // Shares ownership of the newest connection, so the test can still inspect it after the device
  // has dropped its own reference.
  std::shared_ptr<Connection> last;
};

TEST(HidDeviceOpen, InterfaceThatCannotDescribeItselfStaysClosed) {
  auto backend = std::make_shared<BrokenDescriptorBackend>();
  HidDevice device(backend);
  EXPECT_EQ(device.Open("broken", true, false), HidOpenError::Other);
  EXPECT_FALSE(device.IsOpen());
  ASSERT_TRUE(backend->last);
  EXPECT_TRUE(backend->last->cancelled);  // released, not left open
  // An interface that fails to open for this reason counts as not found, unlike a denied one,
  // which has a result of its own.
  EXPECT_EQ(OpenKeyboardInterface(device, kConsumerInterface), FindResult::NotFound);
}

TEST(DevicePath, VendorAndProductIdsIgnoreCase) {
  const std::string lower = R"(\\?\hid#vid_0c45&pid_5004&mi_01&col02#8&1)";
  const std::string upper = R"(\\?\HID#VID_0C45&PID_5004&MI_01&COL02#8&1)";
  EXPECT_EQ(VendorIdFromPath(lower), 0x0C45);
  EXPECT_EQ(VendorIdFromPath(upper), 0x0C45);
  EXPECT_EQ(ProductIdFromPath(upper), 0x5004);
  // A path without a product id gives 0 rather than an error.
  EXPECT_EQ(ProductIdFromPath(R"(\\?\hid#vid_0c45&mi_01)"), 0);
  // All five digits are read and the result is then cut: 0x12345 becomes 0x2345. Stopping after
  // four digits would give 0x1234.
  EXPECT_EQ(VendorIdFromPath("vid_12345"), 0x2345);  // low 16 bits
}

TEST(HidrawPath, CollectionSuffix) {
  EXPECT_EQ(SplitHidrawPath("/dev/hidraw3").node, "/dev/hidraw3");
  EXPECT_EQ(SplitHidrawPath("/dev/hidraw3").collection, 0u);
  EXPECT_EQ(SplitHidrawPath("/dev/hidraw3#2").node, "/dev/hidraw3");
  EXPECT_EQ(SplitHidrawPath("/dev/hidraw3#2").collection, 2u);
  // Only a number after the # is a collection. Here the # belongs to the node's name, so the path
  // must come back whole.
  EXPECT_EQ(SplitHidrawPath("/dev/odd#name").node, "/dev/odd#name");
  EXPECT_EQ(MakeHidrawPath("/dev/hidraw3", 2), "/dev/hidraw3#2");
  // Collection 0 gets no suffix, which matches the split above, where a path without one means
  // collection 0.
  EXPECT_EQ(MakeHidrawPath("/dev/hidraw3", 0), "/dev/hidraw3");
}

TEST(HidrawBackend, MissingNodeIsNotFoundAndDoesNotExist) {
  const auto hidraw = MakeHidrawBackend();
  EXPECT_EQ(hidraw->Open("/dev/no-such-hidraw-node", true, true).error, HidOpenError::NotFound);
  EXPECT_FALSE(hidraw->Exists("/dev/no-such-hidraw-node#1"));
  std::vector<HidInterfaceInfo> all;
  EXPECT_TRUE(hidraw->Enumerate(all));  // whatever this machine has, listing works
}

// A node removed and made again under the same name, with the same device
// number (as a replugged keyboard gets the lowest free hidraw minor again),
// is another node. A USB keyboard is told apart by its USB device number;
// this node has no USB parent, so the node itself must tell. Making device
// nodes needs the right to do so.
TEST(HidrawBackend, ANodeMadeAgainUnderTheSameNameIsAnotherNode) {
  const auto hidraw = MakeHidrawBackend();
  // A writable array and not a pointer to a literal, because mkdtemp() replaces the X characters
  // in place.
  char folder[] = "/tmp/tolvaren-node-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string node = std::string(folder) + "/hidraw0";
  // Both nodes are made with this same number, so neither the name nor the device number can tell
  // them apart.
  const dev_t number = makedev(1, 3);  // any character device will do
  if (::mknod(node.c_str(), S_IFCHR | 0600, number) != 0) {
    ::rmdir(folder);
    GTEST_SKIP() << "cannot make device nodes here";
  }
  const std::uint64_t first = hidraw->NodeIdentity(node + "#1");
  // 0 is the answer for a node that is not there, so an existing node must never get it.
  EXPECT_NE(first, 0u);
  EXPECT_EQ(hidraw->NodeIdentity(node), first);  // the same node, whichever collection
  ::unlink(node.c_str());
  EXPECT_EQ(hidraw->NodeIdentity(node), 0u);
  // A replug takes far longer than the file system clock's step.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0600, number), 0);
  EXPECT_NE(hidraw->NodeIdentity(node), first);
  ::unlink(node.c_str());
  ::rmdir(folder);
  EXPECT_EQ(hidraw->NodeIdentity("/dev/no-such-hidraw-node"), 0u);
}

TEST(HidTrace, LineHoldsDirectionTimeAndBytes) {
  const std::uint8_t bytes[] = {0x04, 0x2F, 0x00, 0xAB};
  EXPECT_EQ(FormatTraceLine(TraceDirection::Write, 1234, bytes, 4), "W 1234 04 2f 00 ab");
  // The length argument decides how many bytes are printed, not the size of the array: one byte
  // here, although four are there.
  EXPECT_EQ(FormatTraceLine(TraceDirection::Read, 7, bytes, 1), "R 7 04");
}

TEST(HidTrace, WritesAndReadsOfADeviceAreAppended) {
  const std::string path = ::testing::TempDir() + "hid_trace_test.txt";
  // The trace is appended to its file, so lines left by an earlier run would be read below as if
  // they were this run's.
  std::remove(path.c_str());
  ASSERT_TRUE(SetHidTraceFile(path));
  {
    auto keyboard = std::make_shared<sim::SimulatedKeyboard>();
    HidDevice device(sim::MakeSimulatedBackend(keyboard));
    ASSERT_EQ(device.Open(sim::kCommandPath, true, true), HidOpenError::None);
    const Report request = CommandPacket::Make(DeviceCommand::Test, 0, 0).bytes;
    ASSERT_TRUE(device.Write(request.data(), request.size(), nullptr, 1000));
    std::uint8_t reply[64];
    ASSERT_TRUE(device.Read(reply, sizeof reply, nullptr, 1000));
  }
  SetHidTraceFile("");
  std::ifstream in(path);
  std::string write, read, extra;
  std::getline(in, write);
  std::getline(in, read);
  const auto tokens = [](const std::string& line) {
    std::istringstream words(line);
    // The empty braces become a default-made iterator, which marks the end of the stream, so the
    // vector takes every word of the line.
    return std::vector<std::string>{std::istream_iterator<std::string>(words), {}};
  };
  const auto w = tokens(write);
  // Must stop the test on a short line, since the checks below index into the words and step six
  // places past the first.
  ASSERT_EQ(w.size(), 2u + 64u) << write;  // direction, time, 64 bytes
  EXPECT_EQ(w[0], "W");
  EXPECT_EQ(std::vector<std::string>(w.begin() + 2, w.begin() + 6), (std::vector<std::string>{"04", "0d", "00", "0d"}));
  EXPECT_EQ(write.size(), read.size());
  EXPECT_TRUE(read.starts_with("R "));
  // One write and one read give exactly two lines, so opening and closing the device must leave
  // none.
  EXPECT_FALSE(std::getline(in, extra));
  std::remove(path.c_str());
}

}  // namespace
}  // namespace tolvaren
