// Stand-in for <os/log.h>: a log handle and informational messages. Written
// from Apple's public documentation; see ../README.md.
//
// The logging calls are macros, as on the Mac, and expand the same way: a
// statement expression that declares typed locals (`os_log_t`,
// `os_log_type_t`) and calls `os_log_type_enabled` and `_os_log_impl`
// unqualified, with the arguments packed by clang's os_log builtins. So a
// use inside a namespace that declares its own `os_log_t` fails here as it
// fails against the SDK, and the format is checked against its arguments.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#import <objc/NSObject.h>

// A log handle is an Objective-C object, counted by ARC.
@protocol OS_os_log <NSObject>
@end
typedef NSObject<OS_os_log>* os_log_t;

typedef uint8_t os_log_type_t;
enum : os_log_type_t {
    OS_LOG_TYPE_DEFAULT = 0x00,
    OS_LOG_TYPE_INFO = 0x01,
    OS_LOG_TYPE_DEBUG = 0x02,
    OS_LOG_TYPE_ERROR = 0x10,
    OS_LOG_TYPE_FAULT = 0x11,
};

// The image the calling code belongs to; the log records it with each
// message.
struct mach_header;
extern "C" const struct mach_header __dso_handle;

extern "C" {

__attribute__((ns_returns_retained)) os_log_t os_log_create(const char* subsystem, const char* category);
bool os_log_type_enabled(os_log_t oslog, os_log_type_t type);

// What the logging macros call: the format and its arguments packed into a
// buffer.
void _os_log_impl(void* dso, os_log_t log, os_log_type_t type, const char* format, uint8_t* buf,
                  uint32_t size);

}  // extern "C"

// Packs the arguments as the log records them and calls `function` with the
// leading arguments in `leading` (parenthesised), the format and the buffer.
// The format must be a string literal.
#define HALVORIN_OS_LOG_UNPAREN(...) __VA_ARGS__
#define HALVORIN_OS_LOG_CALL_WITH_FORMAT(function, leading, format, ...)                              \
    __extension__({                                                                                   \
        uint8_t _os_log_buf[__builtin_os_log_format_buffer_size(format, ##__VA_ARGS__)];              \
        function(HALVORIN_OS_LOG_UNPAREN leading, "" format "",                                       \
                 (uint8_t*)__builtin_os_log_format(_os_log_buf, format, ##__VA_ARGS__),               \
                 (uint32_t)sizeof(_os_log_buf));                                                      \
    })

#define os_log_with_type(log, type, format, ...)                                                      \
    __extension__({                                                                                   \
        os_log_t _log_tmp = (log);                                                                    \
        os_log_type_t _type_tmp = (type);                                                             \
        if (os_log_type_enabled(_log_tmp, _type_tmp)) {                                               \
            HALVORIN_OS_LOG_CALL_WITH_FORMAT(_os_log_impl, ((void*)&__dso_handle, _log_tmp, _type_tmp), \
                                             format, ##__VA_ARGS__);                                  \
        }                                                                                             \
    })

#define os_log(log, format, ...) os_log_with_type(log, OS_LOG_TYPE_DEFAULT, format, ##__VA_ARGS__)
#define os_log_info(log, format, ...) os_log_with_type(log, OS_LOG_TYPE_INFO, format, ##__VA_ARGS__)
#define os_log_info_enabled(log) os_log_type_enabled(log, OS_LOG_TYPE_INFO)
