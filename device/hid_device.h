#pragma once
// One HID interface of the keyboard: the paths present, opening one for read
// and/or write, whole-report reads and writes with timeouts that Close() from
// another thread cuts short, and the unpacking of input reports.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/hid_backend.h"
#include "device/report_descriptor.h"

namespace tolvaren {

// Vendor and product id of a Windows-style device path ("...vid_0c45&pid_5004..."),
// found without regard to case; 0 when the marker is missing.
std::uint16_t VendorIdFromPath(const std::string& path);
std::uint16_t ProductIdFromPath(const std::string& path);

class HidDevice {
 public:
  // Without a backend the process-wide default is used (see DefaultHidBackend()).
  explicit HidDevice(std::shared_ptr<HidBackend> backend = nullptr);
  ~HidDevice();
  HidDevice(const HidDevice&) = delete;
  HidDevice& operator=(const HidDevice&) = delete;

  // Path list: Enumerate() fills it (false on failure, list empty), NextPath()
  // walks it (nullptr at the end), FreePaths() empties it.
  bool Enumerate();
  const HidInterfaceInfo* NextPath();
  void FreePaths();
  std::size_t PathCount() const { return paths_.size(); }

  // Opens the path in place of what is open (closed also when the path
  // cannot be opened). None on success. With a replace lock the connection
  // changes only while holding it, so that an exchange made under that lock
  // writes and reads on one and the same connection.
  HidOpenError Open(const std::string& path, bool wantRead, bool wantWrite);
  // The lock Open() holds while it replaces the connection (the link's
  // LinkLock); null: none. Set before the device is used.
  void SetReplaceLock(std::mutex* lock) { replaceLock_ = lock; }
  // Cuts short a read or write in progress on another thread, then releases
  // the interface. Safe to call from any thread.
  void Close();
  bool IsOpen() const;
  // Whether the path still names a present interface; no USB traffic.
  bool PathExists(const std::string& path);
  // The backend's node identity of the path (see HidBackend::NodeIdentity).
  std::uint64_t NodeIdentity(const std::string& path);
  // The backend's reports of interfaces coming and going; null when it has none.
  std::unique_ptr<HidChangeWatch> WatchChanges();

  // Whole reports, report id first. A negative timeout waits for ever. On
  // failure (timeout, close, unplug) false with *transferred 0. Reads skip
  // reports of other collections sharing the node; a write that moves only
  // part of the report fails.
  bool Read(std::uint8_t* buffer, std::size_t length, std::size_t* transferred, int timeoutMs);
  bool Write(const std::uint8_t* buffer, std::size_t length, std::size_t* transferred, int timeoutMs);

  const std::string& DevicePath() const { return path_; }
  std::uint16_t VendorId() const { return vendorId_; }
  std::uint16_t ProductId() const { return productId_; }
  std::uint16_t VersionNumber() const { return version_; }
  std::uint16_t UsagePage() const { return collection_.usagePage; }
  std::uint16_t Usage() const { return collection_.usage; }
  std::uint16_t InputReportLength() const { return collection_.inputReportLength; }
  std::uint16_t OutputReportLength() const { return collection_.outputReportLength; }
  std::uint16_t FeatureReportLength() const { return collection_.featureReportLength; }
  const HidCollection& Collection() const { return collection_; }

  std::vector<std::uint8_t>& InputReportBuffer() { return inputBuffer_; }
  // Fills the input data list from a report; false when a value cannot be read.
  bool UnpackInputReport(const std::uint8_t* report, std::size_t length);
  const std::vector<HidDataItem>& InputData() const { return inputData_; }

  // The backend the device opens its interfaces through.
  std::shared_ptr<HidBackend> Backend() const;

 private:
  std::shared_ptr<HidConnection> Connection() const;

  std::shared_ptr<HidBackend> backend_;
  std::mutex* replaceLock_ = nullptr;
  std::vector<HidInterfaceInfo> paths_;
  std::size_t cursor_ = 0;

  // Guards only the connection pointer and the read filter, so that Close()
  // on one thread and Read() on another do not race on them.
  mutable std::mutex connectionMutex_;
  std::shared_ptr<HidConnection> connection_;
  std::vector<std::uint8_t> inputReportIds_;  // empty: take every report

  std::string path_;
  std::uint16_t vendorId_ = 0, productId_ = 0, version_ = 0;
  HidCollection collection_;
  std::vector<std::uint8_t> inputBuffer_;
  std::vector<HidDataItem> inputData_;
};

}  // namespace tolvaren
