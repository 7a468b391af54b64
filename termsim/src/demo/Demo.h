#pragma once
#include "termsim/Simulator.h"

namespace termsim {
// Each fills its regions of the demo image (standard memory map).
void demoGoods(Simulator& sim);     // goods region
void demoSettings(Simulator& sim);  // settings, registration records, tax command table
void demoJournal(Simulator& sim);   // journal ring and shift summaries
}  // namespace termsim
