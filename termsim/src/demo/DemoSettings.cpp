#include "demo/Demo.h"

namespace termsim {

// Filled in by the owner of this region of the demo image.
void demoSettings(Simulator& /*sim*/) {}

}  // namespace termsim
