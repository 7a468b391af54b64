#pragma once
// Timings of the goods grid's filter for the benchmark table: a builder filter
// applied and the name drop-down opened over 2000 goods, each beside its floor.
#include <optional>
#include <string>
#include <vector>

struct FilterBenchLine {
    std::string what;
    double time = 0;
    std::optional<double> floor;
    std::string floorIs;
};

std::vector<FilterBenchLine> GridFilterBenchLines(int repeat);
