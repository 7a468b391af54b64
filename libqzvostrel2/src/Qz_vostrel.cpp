// Connection exports: open, close, the error query and the two version queries.
#include <algorithm>
#include <mutex>
#include <vector>

#include "Device.h"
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

}  // namespace vostrel

using vostrel::Device;

DeviceHandle qz_vostrel_open(const char* host, uint16_t port) {
    IpHandle ip = qz_ip_open(host, port);
    auto* device = new Device(ip);
    if (qz_ip_getlasterror(ip) == 0) {
        if (device->read_memory_map() == 0 && device->query_version() == 0)
            device->check_version_window();
    }
    vostrel::registry_add(device);
    return device;
}

int32_t qz_vostrel_close(DeviceHandle h) {
    if (!h) return 0;
    auto* device = static_cast<Device*>(h);
    // A handle that is no longer registered was closed already: closing it
    // again must not free it twice.
    if (!vostrel::registry_remove(device)) return 0;
    qz_ip_close(device->transport);
    delete device;
    return 0;
}

int32_t qz_vostrel_getlasterror(DeviceHandle h) {
    if (!h) return 0;
    auto* device = static_cast<Device*>(h);
    if (device->lastError != 0) return device->lastError;
    return qz_ip_getlasterror(device->transport);
}

PackedVersion qz_vostrel_get_version(DeviceHandle h) {
    if (!h) return 0;
    auto* device = static_cast<Device*>(h);
    return (uint32_t(device->type) << 28) | ((uint32_t(device->model) & 0xFFF) << 16) |
           device->build;
}

PackedVersion qz_vostrel_get_version_sw(DeviceHandle h) {
    if (!h) return 0;
    auto* device = static_cast<Device*>(h);
    if (device->exchange_checked(vostrel::build_request(vostrel::CMD_VERSION, {0}),
                                 vostrel::TIMEOUT_SHORT) != 0)
        return 0;
    return device->reply_arg(1);
}
