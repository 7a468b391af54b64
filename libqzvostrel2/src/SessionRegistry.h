#pragma once
// The process-wide list of open connections. Only open and close touch it.
#include <cstddef>

namespace vostrel {

class Device;

void registry_add(Device* device);
// Removes every entry equal to the device; true when there was one.
bool registry_remove(Device* device);
size_t registry_size();

}  // namespace vostrel
