// Splits a text such as "a=1;b=2" into ordered key/value pairs. Keys and
// values are the exact bytes of the input; lookups compare byte for byte.
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "qz_no_throw.h"
#include "qzutils.h"

namespace {

using Key = std::pair<std::string, std::string>;

class Parser {
 public:
  std::vector<Key> params;  // never changes after open, so value pointers stay valid
  size_t cursor = 0;
};

Parser* cast(ParserHandle h) { return static_cast<Parser*>(h); }

}  // namespace

QZ_EXTERN_C_BEGIN

QZ_EXPORT ParserHandle qz_parser_open(const char* text, const char* pairSeps, const char* kvSeps) try {
  if (!text || !*text) return nullptr;
  // The handle first, from the nothrow new: with no memory at all the open
  // fails without an exception, for which there might be no room either.
  std::unique_ptr<Parser> p(new (std::nothrow) Parser);
  if (!p) return nullptr;
  // A missing separator set behaves like an empty one.
  const std::string pairSet = pairSeps ? pairSeps : "";
  const std::string kvSet = kvSeps ? kvSeps : "";
  const std::string input = text;

  size_t i = 0;
  for (;;) {
    const size_t c = pairSet.empty() ? std::string::npos : input.find_first_of(pairSet, i);
    const std::string token = input.substr(i, c == std::string::npos ? std::string::npos : c - i);
    const size_t f = kvSet.empty() ? std::string::npos : token.find_first_of(kvSet);
    if (f == std::string::npos)
      p->params.emplace_back(token, std::string());
    else
      p->params.emplace_back(token.substr(0, f), token.substr(f + 1));
    if (c == std::string::npos) break;
    i = c + 1;
  }
  return p.release();
}
QZ_NO_THROW(nullptr)  // out of memory is refused like an empty text

QZ_EXPORT void qz_parser_close(ParserHandle handle) { delete cast(handle); }

QZ_EXPORT const char* qz_parser_getkey(ParserHandle handle, const char* key) try {
  const Parser* p = cast(handle);
  if (!p || !key) return nullptr;
  const size_t len = std::strlen(key);
  for (const Key& k : p->params)
    if (k.first.size() == len && std::memcmp(k.first.data(), key, len) == 0) return k.second.c_str();
  return nullptr;
}
QZ_NO_THROW(nullptr)

QZ_EXPORT const char* qz_parser_getnextkey(ParserHandle handle) try {
  Parser* p = cast(handle);
  if (!p || p->cursor >= p->params.size()) return nullptr;
  return p->params[p->cursor++].second.c_str();
}
QZ_NO_THROW(nullptr)

QZ_EXPORT int qz_parser_getparamscount(ParserHandle handle) try {
  const Parser* p = cast(handle);
  return p ? static_cast<int>(p->params.size()) : 0;
}
QZ_NO_THROW(0)

QZ_EXPORT void qz_parser_rewind(ParserHandle handle) try {
  Parser* p = cast(handle);
  if (p) p->cursor = 0;
}
QZ_NO_THROW_VOID

QZ_EXPORT const char* qz_parser_getkeyindex(ParserHandle handle, int index) try {
  const Parser* p = cast(handle);
  if (!p || index < 0 || static_cast<size_t>(index) >= p->params.size()) return nullptr;
  return p->params[static_cast<size_t>(index)].second.c_str();
}
QZ_NO_THROW(nullptr)

QZ_EXTERN_C_END
