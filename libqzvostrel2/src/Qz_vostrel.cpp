// Connection exports: open, close, the error query and the two version queries.
#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "Device.h"
#include "NoThrow.h"
#include "SessionRegistry.h"
#include "qz_vostrel.h"

namespace vostrel {
namespace {

// Built when the library is loaded, emptied when it is unloaded.
struct SessionRegistry {
    std::mutex lock;
    std::vector<Device*> devices;
};
SessionRegistry sessionRegistry;

}  // namespace

void registry_add(Device* device) {
    std::lock_guard<std::mutex> guard(sessionRegistry.lock);
    sessionRegistry.devices.push_back(device);
}

bool registry_remove(Device* device) {
    std::lock_guard<std::mutex> guard(sessionRegistry.lock);
    auto& list = sessionRegistry.devices;
    const auto end = std::remove(list.begin(), list.end(), device);
    const bool found = end != list.end();
    list.erase(end, list.end());
    return found;
}

size_t registry_size() {
    std::lock_guard<std::mutex> guard(sessionRegistry.lock);
    return sessionRegistry.devices.size();
}

namespace {

// What open hands out when it has no memory for a connection: never null,
// since callers learn the outcome from getlasterror; registered nowhere, so
// close leaves it alone; without transport or regions every call on it fails.
class UnopenedDevice : public Device {
public:
    UnopenedDevice() : Device(nullptr) { lastError = ERR_NO_MEMORY; }
};

Device& unopened_device() {
    static UnopenedDevice device;
    return device;
}

// A connection on its way through open. Whatever ends open before it hands
// the device out (a failed step's exception, the unwinding of a cancelled
// thread) unregisters and frees the device and closes the transport.
class PendingOpen {
public:
    IpHandle ip = nullptr;
    Device* device = nullptr;

    PendingOpen() = default;
    PendingOpen(const PendingOpen&) = delete;
    PendingOpen& operator=(const PendingOpen&) = delete;
    ~PendingOpen() {
        if (device) registry_remove(device);
        delete device;
        if (ip) qz_ip_close(ip);
    }

    Device* release() {
        Device* d = device;
        device = nullptr;
        ip = nullptr;
        return d;
    }
};

// The steps of open on a connected device: memory map, version, window. Out of
// memory on the way fails the open like a failed step.
int run_open_steps(Device& device) try {
    if (qz_ip_getlasterror(device.transport) == 0) {
        if (device.read_memory_map() == 0 && device.query_version() == 0) device.check_version_window();
    }
    return device.lastError;
}
QZ_NO_THROW(device.lastError = ERR_NO_MEMORY)

}  // namespace

}  // namespace vostrel

using vostrel::Device;

DeviceHandle qz_vostrel_open(const char* host, uint16_t port) try {
    // The handles come from the nothrow new (the transport's too): with memory
    // gone so far that no std::bad_alloc could be made, open still gives the
    // placeholder instead of ending the process. A null transport means just that.
    vostrel::PendingOpen open;
    open.ip = qz_ip_open(host, port);
    if (!open.ip) return &vostrel::unopened_device();
    open.device = new (std::nothrow) Device(open.ip);
    if (!open.device) return &vostrel::unopened_device();
    // Registered before the steps, which cannot fail by an exception.
    vostrel::registry_add(open.device);
    vostrel::run_open_steps(*open.device);
    return open.release();
}
QZ_NO_THROW(&vostrel::unopened_device())

int32_t qz_vostrel_close(DeviceHandle h) try {
    if (!h) return 0;
    auto* device = static_cast<Device*>(h);
    // A handle that is no longer registered was closed already: closing it
    // again must not free it twice.
    if (!vostrel::registry_remove(device)) return 0;
    qz_ip_close(device->transport);
    delete device;
    return 0;
}
QZ_NO_THROW(0)

int32_t qz_vostrel_getlasterror(DeviceHandle h) try {
    if (!h) return 0;
    auto* device = static_cast<Device*>(h);
    if (device->lastError != 0) return device->lastError;
    return qz_ip_getlasterror(device->transport);
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

PackedVersion qz_vostrel_get_version(DeviceHandle h) try {
    if (!h) return 0;
    auto* device = static_cast<Device*>(h);
    return (uint32_t(device->type) << 28) | ((uint32_t(device->model) & 0xFFF) << 16) | device->build;
}
QZ_NO_THROW(0)

PackedVersion qz_vostrel_get_version_sw(DeviceHandle h) try {
    if (!h) return 0;
    auto* device = static_cast<Device*>(h);
    if (device->exchange_checked(vostrel::build_request(vostrel::CMD_VERSION, {0}), vostrel::TIMEOUT_SHORT) != 0)
        return 0;
    return device->reply_arg(1);
}
QZ_NO_THROW(0)
