#pragma once
// Test names for parameterised suites, made from each case's own description,
// so a case keeps its name from build to build and `ctest -R` can follow it.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace testsupport {

// "read reply of 1 block" -> "ReadReplyOf1Block"; digit groups that would run
// together are kept apart by '_' ("goods 1..2" -> "Goods1_2").
inline std::string caseName(const std::string& text) {
    std::string out;
    bool newWord = true;
    for (unsigned char ch : text) {
        if (ch == '\'') continue;  // "answer's" -> "Answers"
        if (!std::isalnum(ch)) {
            newWord = true;
            continue;
        }
        if (newWord && !out.empty() && std::isdigit(ch) && std::isdigit(static_cast<unsigned char>(out.back())))
            out += '_';
        out += newWord ? static_cast<char>(std::toupper(ch)) : static_cast<char>(ch);
        newWord = false;
    }
    return out.empty() ? "Unnamed" : out;
}

// Name generator for INSTANTIATE_TEST_SUITE_P over cases with a `what` field.
struct NameFromWhat {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return caseName(info.param.what);
    }
};

}  // namespace testsupport
