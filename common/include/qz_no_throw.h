#pragma once
// Keeps exceptions inside a library. An exported function's body is a
// function-try-block ended by QZ_NO_THROW(failure):
//
//     int32_t qz_example(Handle h) try {
//         ...
//     } QZ_NO_THROW(ERR_RANGE)
//
// so that an exception (no memory for a request frame, a list, a buffer)
// becomes the function's failure value instead of unwinding into a C caller,
// which would end the process. Only the unwinding of a thread being cancelled
// goes on through: swallowing it would end the process too.
#ifndef __cplusplus
#error "qz_no_throw.h is for the libraries' C++ sources"
#endif

#if defined(__GLIBCXX__)
#include <cxxabi.h>
#define QZ_PASS_FORCED_UNWIND       \
    catch (abi::__forced_unwind&) { \
        throw;                      \
    }
#else
#define QZ_PASS_FORCED_UNWIND
#endif

#define QZ_NO_THROW(failure) \
    QZ_PASS_FORCED_UNWIND    \
    catch (...) {            \
        return failure;      \
    }

// For an export without a result.
#define QZ_NO_THROW_VOID  \
    QZ_PASS_FORCED_UNWIND \
    catch (...) {         \
    }
