#pragma once
// Marks a function as part of a library's binary interface. Everything else
// stays hidden (the libraries are built with -fvisibility=hidden).
#if defined(_WIN32)
#if defined(QZ_BUILDING_LIBRARY)
#define QZ_EXPORT __declspec(dllexport)
#else
#define QZ_EXPORT __declspec(dllimport)
#endif
#else
#define QZ_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define QZ_EXTERN_C_BEGIN extern "C" {
#define QZ_EXTERN_C_END }
#else
#define QZ_EXTERN_C_BEGIN
#define QZ_EXTERN_C_END
#endif
