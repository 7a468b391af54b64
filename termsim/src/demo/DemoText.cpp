#include "demo/DemoText.h"

#include <iconv.h>

#include <cerrno>

namespace termsim {

std::string toCp1251(const char* utf8) {
    std::string in(utf8);
    iconv_t cd = iconv_open("CP1251", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return in;
    std::string out(in.size(), '\0');  // never longer than its UTF-8 source
    char* src = in.data();
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    while (srcLeft > 0 && iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1)) {
        if (errno != EILSEQ && errno != EINVAL) break;
        // Skip the whole sequence: its lead byte and any continuation bytes.
        do {
            ++src;
            --srcLeft;
        } while (srcLeft > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80);
        *dst++ = '?';
        --dstLeft;
    }
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

}  // namespace termsim
