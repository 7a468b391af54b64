#pragma once
// The money and quantity limits of the system block: their bounds, how an
// entered value becomes the stored count of 1/10000 units and back, and the
// default-department rule. Shared by the limits window and the check wizard.
#include <cstdint>

// Upper bounds of the entered limits.
constexpr double MaxMoneyValue = 21474836.47;
constexpr double MaxQuantityValue = 2147483.647;

// value × 10000 rounded to the nearest integer, halves to even. False (units 0)
// when the product is not a number or leaves the signed 64-bit range.
bool LimitUnits(double value, int64_t& units);
// The units an entered limit is written as (LimitUnits). False when there is no
// limit to write: the value comes to no unit (0.00004 is 0.4 of one) or leaves
// the signed 64-bit range.
bool EnteredLimitUnits(double value, int64_t& units);
// The units a save writes for one edit: the stored count itself while the user
// has entered nothing there (so no value drifts through the decimal display,
// however large), else the entered value's units. False when they are no limit
// to write: no unit, or a count beyond the signed 64-bit range (units 0).
bool LimitUnitsToWrite(double value, bool entered, uint64_t stored, int64_t& units);
// A stored count of 1/10000 units as the edits show it.
double LimitValue(uint64_t units);
// An entered value: above 0 and not above its bound (NaN is refused).
bool IsValidLimitEntry(double value, double bound);
// The default-department rule: the position the default list should select
// after the count became `count`, or -1 to leave it. `selected` is the current
// position (-1 for none).
int DefaultDeptAfterCount(int count, int selected);
// Flags that survive a save: bit 0 cash collection, bit 1 price editing.
uint32_t LimitFlags(bool autoIncass, bool editPrice);
