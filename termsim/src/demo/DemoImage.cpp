/*
 * Erases the whole image to 0xFF, then writes the map and demo regions.
 */
#include "demo/Demo.h"

namespace termsim {

void loadDemoImage(Simulator& sim) {
    sim.setVersion(2, 52, 30);
    sim.fill(0, kBlockSize * kBlockCount, 0xFF);
    sim.writeStandardMap();
    demoGoods(sim);
    demoSettings(sim);
    demoJournal(sim);
}

}  // namespace termsim
