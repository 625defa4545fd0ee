#include "device/hidraw_backend.h"

#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "device/poll_channel.h"
#include "device/report_descriptor.h"

namespace tolvaren {

HidrawPath SplitHidrawPath(const std::string& path) {
  HidrawPath out{path, 0};
  const auto hash = path.rfind('#');
  if (hash == std::string::npos) return out;
  std::size_t index = 0;
  const char* first = path.data() + hash + 1;
  const char* last = path.data() + path.size();
  const auto [end, ec] = std::from_chars(first, last, index);
  if (ec != std::errc{} || end != last || first == last) return out;
  out.node = path.substr(0, hash);
  out.collection = index;
  return out;
}

std::string MakeHidrawPath(const std::string& node, std::size_t collection) {
  return collection == 0 ? node : node + "#" + std::to_string(collection);
}

namespace {

class HidrawConnection final : public HidConnection {
 public:
  HidrawConnection(int fd, std::size_t collection) : channel_(fd), collection_(collection) {
    int size = 0;
    if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) == 0 && size > 0 && size <= HID_MAX_DESCRIPTOR_SIZE) {
      hidraw_report_descriptor desc{};
      desc.size = static_cast<__u32>(size);
      if (::ioctl(fd, HIDIOCGRDESC, &desc) == 0)
        descriptor_.assign(desc.value, desc.value + desc.size);
    }
    hidraw_devinfo info{};
    if (::ioctl(fd, HIDIOCGRAWINFO, &info) == 0) {
      vendor_ = static_cast<std::uint16_t>(info.vendor);
      product_ = static_cast<std::uint16_t>(info.product);
    }
    const auto parsed = ParseReportDescriptor(descriptor_);
    usesReportIds_ = parsed && parsed->usesReportIds;
  }

  IoResult Read(std::uint8_t* buffer, std::size_t length, int timeoutMs) override {
    if (usesReportIds_ || length == 0) return channel_.Read(buffer, length, timeoutMs);
    // Without report ids hidraw gives the data alone; put the 0 id in front.
    IoResult r = channel_.Read(buffer + 1, length - 1, timeoutMs);
    buffer[0] = 0;
    if (r.Ok()) ++r.transferred;
    return r;
  }
  IoResult Write(const std::uint8_t* buffer, std::size_t length, int timeoutMs) override {
    return channel_.Write(buffer, length, timeoutMs);
  }
  void Cancel() override { channel_.Cancel(); }
  std::vector<std::uint8_t> ReportDescriptorBytes() const override { return descriptor_; }
  std::size_t CollectionIndex() const override { return collection_; }
  std::uint16_t VendorId() const override { return vendor_; }
  std::uint16_t ProductId() const override { return product_; }

 private:
  PollChannel channel_;
  std::size_t collection_;
  std::vector<std::uint8_t> descriptor_;
  std::uint16_t vendor_ = 0;
  std::uint16_t product_ = 0;
  bool usesReportIds_ = false;
};

// "0003:00000C45:00005004" (bus:vendor:product) of the parent hid device.
bool ParseHidId(const char* text, std::uint16_t& vendor, std::uint16_t& product) {
  unsigned bus = 0, v = 0, p = 0;
  if (!text || std::sscanf(text, "%x:%x:%x", &bus, &v, &p) != 3) return false;
  vendor = static_cast<std::uint16_t>(v);
  product = static_cast<std::uint16_t>(p);
  return true;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Arrivals and removals of hidraw nodes from the device manager's netlink
// reports. They come after the device manager has applied its rules, so a
// node reported is ready to be opened with the user's rights.
class UdevChangeWatch final : public HidChangeWatch {
 public:
  static std::unique_ptr<HidChangeWatch> Make() {
    udev* u = udev_new();
    if (!u) return nullptr;
    // Without a running device manager no report would ever come.
    udev_queue* queue = udev_queue_new(u);
    const bool active = queue && udev_queue_get_udev_is_active(queue);
    if (queue) udev_queue_unref(queue);
    udev_monitor* monitor = active ? udev_monitor_new_from_netlink(u, "udev") : nullptr;
    const int wake = monitor ? ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
    if (wake < 0 || udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
      if (wake >= 0) ::close(wake);
      if (monitor) udev_monitor_unref(monitor);
      udev_unref(u);
      return nullptr;
    }
    return std::unique_ptr<HidChangeWatch>(new UdevChangeWatch(u, monitor, wake));
  }

  ~UdevChangeWatch() override {
    ::close(wake_);
    udev_monitor_unref(monitor_);
    udev_unref(udev_);
  }

  bool Wait(int timeoutMs) override {
    pollfd fds[2] = {{udev_monitor_get_fd(monitor_), POLLIN, 0}, {wake_, POLLIN, 0}};
    int ready = 0;
    do ready = ::poll(fds, 2, timeoutMs);
    while (ready < 0 && errno == EINTR);
    if (ready == 0) return false;
    // What the reports say does not matter: the caller looks for itself.
    while (udev_device* device = udev_monitor_receive_device(monitor_)) udev_device_unref(device);
    return true;
  }

  void Wake() override {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
  }

 private:
  UdevChangeWatch(udev* u, udev_monitor* monitor, int wake) : udev_(u), monitor_(monitor), wake_(wake) {}

  udev* udev_;
  udev_monitor* monitor_;
  int wake_;  // eventfd, never drained: once woken, every wait returns
};

// Bus and device number of the USB device a character device belongs to
// (busnum << 8 | devnum, read from sysfs); 0 when it has no USB parent.
std::uint64_t UsbDeviceNumber(dev_t number) {
  udev* u = udev_new();
  if (!u) return 0;
  std::uint64_t result = 0;
  if (udev_device* dev = udev_device_new_from_devnum(u, 'c', number)) {
    if (udev_device* usb = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device")) {
      const char* bus = udev_device_get_sysattr_value(usb, "busnum");
      const char* device = udev_device_get_sysattr_value(usb, "devnum");
      if (bus && device) result = std::strtoull(bus, nullptr, 10) << 8 | std::strtoull(device, nullptr, 10);
    }
    udev_device_unref(dev);
  }
  udev_unref(u);
  return result;
}

// The sysfs path of the USB device a character device belongs to (its port
// on the bus, the same across plug-ins there); empty without a USB parent.
std::string UsbDeviceSysPath(dev_t number) {
  udev* u = udev_new();
  if (!u) return {};
  std::string result;
  if (udev_device* dev = udev_device_new_from_devnum(u, 'c', number)) {
    if (udev_device* usb = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device"))
      if (const char* path = udev_device_get_syspath(usb)) result = path;
    udev_device_unref(dev);
  }
  udev_unref(u);
  return result;
}

class HidrawBackend final : public HidBackend {
 public:
  bool Enumerate(std::vector<HidInterfaceInfo>& out) override {
    out.clear();
    udev* u = udev_new();
    if (!u) return false;
    udev_enumerate* e = udev_enumerate_new(u);
    if (!e || udev_enumerate_add_match_subsystem(e, "hidraw") < 0 || udev_enumerate_scan_devices(e) < 0) {
      if (e) udev_enumerate_unref(e);
      udev_unref(u);
      return false;
    }
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) {
      udev_device* dev = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry));
      if (!dev) continue;
      AddNode(dev, out);
      udev_device_unref(dev);
    }
    udev_enumerate_unref(e);
    udev_unref(u);
    return true;
  }

  HidOpenResult Open(const std::string& path, bool wantRead, bool wantWrite) override {
    const HidrawPath p = SplitHidrawPath(path);
    const int access = wantRead && wantWrite ? O_RDWR : wantWrite ? O_WRONLY : O_RDONLY;
    const int fd = ::open(p.node.c_str(), access | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      const int err = errno;
      HidOpenResult r;
      r.error = (err == EACCES || err == EPERM)                   ? HidOpenError::PermissionDenied
                : (err == ENOENT || err == ENODEV || err == ENXIO) ? HidOpenError::NotFound
                                                                   : HidOpenError::Other;
      return r;
    }
    return {std::make_shared<HidrawConnection>(fd, p.collection), HidOpenError::None};
  }

  bool Exists(const std::string& path) override {
    // stat() reads the inode only: no open, so the driver and the USB bus see nothing.
    struct stat st {};
    return ::stat(SplitHidrawPath(path).node.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
  }

  std::uint64_t NodeIdentity(const std::string& path) override {
    // The node's device number alone comes back after a replug (the lowest
    // free minor is taken again). The USB device number does not: the bus
    // gives every plug-in the next one. Without a USB parent, the node's
    // inode and change time tell a node made again from the old one.
    struct stat st {};
    if (::stat(SplitHidrawPath(path).node.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return 0;
    std::uint64_t identity = static_cast<std::uint64_t>(st.st_rdev);
    if (const std::uint64_t usb = UsbDeviceNumber(st.st_rdev)) {
      identity ^= usb << 32;
    } else {
      identity ^= static_cast<std::uint64_t>(st.st_ino) << 20;
      identity ^= static_cast<std::uint64_t>(st.st_ctim.tv_sec) << 40 ^ static_cast<std::uint64_t>(st.st_ctim.tv_nsec);
    }
    return identity | 1;
  }

  std::unique_ptr<HidChangeWatch> WatchChanges() override { return UdevChangeWatch::Make(); }

  // Every program on this machine reaches the keyboard: the lock is the USB
  // device's (both of its interfaces, every node it is given), else the node's.
  std::string SharedKeyboardKey(const std::string& path) override {
    const std::string node = SplitHidrawPath(path).node;
    struct stat st {};
    if (::stat(node.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return {};
    const std::string usb = UsbDeviceSysPath(st.st_rdev);
    return usb.empty() ? "hidraw:" + node : "usb:" + usb;
  }

 private:
  static void AddNode(udev_device* dev, std::vector<HidInterfaceInfo>& out) {
    const char* node = udev_device_get_devnode(dev);
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(dev, "hid", nullptr);
    if (!node || !hid) return;
    std::uint16_t vendor = 0, product = 0;
    if (!ParseHidId(udev_device_get_property_value(hid, "HID_ID"), vendor, product)) return;
    // The sysfs copy of the descriptor is read without opening the node.
    const auto parsed =
        ParseReportDescriptor(ReadFile(std::string(udev_device_get_syspath(hid)) + "/report_descriptor"));
    if (!parsed) return;
    for (std::size_t i = 0; i < parsed->collections.size(); ++i)
      out.push_back(DescribeInterface(MakeHidrawPath(node, i), vendor, product, parsed->collections[i]));
  }
};

}  // namespace

std::shared_ptr<HidBackend> MakeHidrawBackend() { return std::make_shared<HidrawBackend>(); }

std::shared_ptr<HidBackend> MakePlatformHidBackend() { return MakeHidrawBackend(); }

}  // namespace tolvaren
