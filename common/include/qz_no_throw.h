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

#include <exception>

// Inside a catch (...): lets the unwinding of a cancelled thread go on. It is
// no C++ exception (no std::exception_ptr can hold it), which tells it apart.
// (A handler for abi::__forced_unwind& would bind a reference to a null
// object, which the undefined-behaviour sanitizer reports.)
#define QZ_RETHROW_FORCED_UNWIND \
    if (!std::current_exception()) throw

#define QZ_NO_THROW(failure)      \
    catch (...) {                 \
        QZ_RETHROW_FORCED_UNWIND; \
        return failure;           \
    }

// For an export without a result.
#define QZ_NO_THROW_VOID          \
    catch (...) {                 \
        QZ_RETHROW_FORCED_UNWIND; \
    }
