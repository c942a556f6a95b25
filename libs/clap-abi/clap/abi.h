/* Common ground for the plug-in ABI declarations: fixed-width types, export and
 * layout-check macros, the version record. Plain C, usable from C++. */
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define CLAP_ABI_EXTERN_C_BEGIN extern "C" {
#define CLAP_ABI_EXTERN_C_END }
#define CLAP_ABI_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define CLAP_ABI_EXTERN_C_BEGIN
#define CLAP_ABI_EXTERN_C_END
#define CLAP_ABI_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* Layout checks are written for x86-64 (System V on Linux, Microsoft x64 on
 * Windows); both lay these structs out identically because only fixed-width
 * types, pointers and bool appear in them. */
#if defined(__x86_64__) || defined(_M_X64) || defined(__amd64__)
#define CLAP_ABI_CHECK_X86_64 1
#else
#define CLAP_ABI_CHECK_X86_64 0
#endif

#if CLAP_ABI_CHECK_X86_64
#define CLAP_ABI_SIZE(type, n) CLAP_ABI_STATIC_ASSERT(sizeof(type) == (n), "size of " #type)
#define CLAP_ABI_OFFSET(type, field, n) \
  CLAP_ABI_STATIC_ASSERT(offsetof(type, field) == (n), "offset of " #type "." #field)
#else
#define CLAP_ABI_SIZE(type, n)
#define CLAP_ABI_OFFSET(type, field, n)
#endif

/* Symbol export for the module's entry record. */
#if defined(_WIN32)
#define CLAP_EXPORT __declspec(dllexport)
#else
#define CLAP_EXPORT __attribute__((visibility("default")))
#endif

CLAP_ABI_EXTERN_C_BEGIN

typedef uint32_t clap_id;
#define CLAP_INVALID_ID UINT32_MAX

/* Fixed string buffer sizes used by info records. */
#define CLAP_NAME_SIZE 256
#define CLAP_PATH_SIZE 1024

typedef struct clap_version {
  uint32_t major;
  uint32_t minor;
  uint32_t revision;
} clap_version_t;

#define CLAP_VERSION_MAJOR 1
#define CLAP_VERSION_MINOR 2
#define CLAP_VERSION_REVISION 2

#ifdef __cplusplus
#define CLAP_VERSION_INIT \
  clap_version_t{CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION}
#else
#define CLAP_VERSION_INIT \
  { CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION }
#endif

/* Every 1.x version is compatible with every other; 0.x versions are not. */
static inline bool clap_version_is_compatible(clap_version_t v) { return v.major >= 1; }

CLAP_ABI_SIZE(clap_version_t, 12);
CLAP_ABI_OFFSET(clap_version_t, minor, 4);
CLAP_ABI_OFFSET(clap_version_t, revision, 8);

CLAP_ABI_EXTERN_C_END
