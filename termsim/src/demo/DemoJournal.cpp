#include "demo/Demo.h"

namespace termsim {

// Filled in by the owner of this region of the demo image.
void demoJournal(Simulator& /*sim*/) {}

}  // namespace termsim
