#pragma once
#include <string>

namespace termsim {
// UTF-8 source text to Windows-1251, the terminal's own code page; a character
// it cannot hold becomes '?'.
std::string toCp1251(const char* utf8);
}  // namespace termsim
