/*
 * Converts entered limits to counts of 1/10000 units and back, and checks them. Entered values
 * pass through EnteredLimitUnits to LimitUnits, which does the rounding; LimitUnitsToWrite takes
 * that path only for an edited value and otherwise hands back the stored count.
 */
#include "core/uLimits.h"

#include <cmath>
#include <limits>

bool LimitUnits(double value, int64_t& units) {
    units = 0;
    const double product = value * 10000.0;
    // 2^63 is exactly representable; everything from it up leaves the range.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(product) || product >= limit || product < -limit) return false;
    double whole = std::floor(product);
    const double fraction = product - whole;
    // floor keeps the fraction at 0 or above even for negative products: 2.5 stays 2, 3.5 becomes
    // 4 and -2.5 becomes -2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    if (whole >= limit) return false;
    units = static_cast<int64_t>(whole);
    return true;
}

double LimitValue(uint64_t units) { return static_cast<double>(units) * 0.0001; }

bool IsValidLimitEntry(double value, double bound) { return value > 0.0 && value <= bound; }

int DefaultDeptAfterCount(int count, int selected) {
    const int current = selected + 1;
    // With a count of 3 and position 4 selected the answer is 2, the new last position.
    return count < current && count > 1 ? count - 1 : -1;
}

bool EnteredLimitUnits(double value, int64_t& units) { return LimitUnits(value, units) && units > 0; }

bool LimitUnitsToWrite(double value, bool entered, uint64_t stored, int64_t& units) {
    if (entered) return EnteredLimitUnits(value, units);
    units = 0;
    if (stored > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    units = static_cast<int64_t>(stored);
    return units > 0;
}

uint32_t LimitFlags(bool autoIncass, bool editPrice) { return (autoIncass ? 1u : 0u) | (editPrice ? 2u : 0u); }
