#pragma once
// What the demo journal holds, as the terminal wrote it: the shifts in the
// order of their numbers, each with its journal range and its operations.
// Tests compare what the library reads back with this.
#include <cstdint>
#include <string>
#include <vector>

namespace termsim {

struct DemoJournalLine {
    uint8_t kind = 0;  // 7 goods line, 8 void line
    uint8_t dept = 0;
    uint16_t goods = 0;
    std::string code;       // Windows-1251
    std::string name;       // Windows-1251
    uint32_t quantity = 0;  // thousandths
    uint32_t price = 0;     // hundredths
    uint32_t total = 0;     // hundredths
};

struct DemoJournalOperation {
    uint8_t kind = 0;
    uint16_t docNumber = 0;
    uint16_t globalNumber = 0;
    uint32_t offset = 0;  // byte offset of the header in the ring
    uint32_t cash = 0;    // hundredths
    uint32_t credit = 0;
    int32_t discPct = 0;
    int32_t discount = 0;  // whole currency units
    std::vector<DemoJournalLine> lines;
};

struct DemoJournalShift {
    uint32_t number = 0;
    uint32_t slot = 0;  // block of the summaries region
    uint32_t journalStart = 0;
    uint32_t journalEnd = 0;
    bool closed = false;
    std::vector<DemoJournalOperation> operations;
};

std::vector<DemoJournalShift> demoJournalShifts();

}  // namespace termsim
