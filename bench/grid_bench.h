#pragma once
// Timings of the goods grid's grouping, each beside the same work on the
// ungrouped view; added to the bench table by vostrel_bench.
#include <string>
#include <vector>

struct GridBenchLine {
    std::string what;
    double time = 0;
    double floor = 0;
    std::string floorIs;
};

std::vector<GridBenchLine> GridBenchLines(int repeat);
