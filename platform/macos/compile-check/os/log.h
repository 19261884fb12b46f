// Stand-in for <os/log.h>: a log handle and informational messages. Written
// from Apple's public documentation; see ../README.md.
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
};

extern "C" {

__attribute__((ns_returns_retained)) os_log_t os_log_create(const char* subsystem, const char* category);
bool os_log_type_enabled(os_log_t oslog, os_log_type_t type);

// Stands for the machinery behind os_log_with_type, which on the Mac also
// requires the format to be a string literal.
void halvorin_check_os_log_with_type(os_log_t log, os_log_type_t type, const char* format, ...);

}  // extern "C"

#define os_log_with_type(log, type, format, ...) \
    halvorin_check_os_log_with_type((log), (type), "" format __VA_OPT__(, ) __VA_ARGS__)
#define os_log_info(log, format, ...) os_log_with_type((log), OS_LOG_TYPE_INFO, format __VA_OPT__(, ) __VA_ARGS__)
#define os_log_info_enabled(log) os_log_type_enabled((log), OS_LOG_TYPE_INFO)
