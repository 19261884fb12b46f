#include "tests/support/allocation_counter.h"

#include <cstdlib>
#include <new>

// Where malloc and its relatives can be counted:
// - under AddressSanitizer, which owns them, by the hook its allocator calls
//   for every allocation;
// - with the GNU C library, by replacing them with counting ones that hand
//   on to the library's own (it supports this: its own functions then call
//   the replacements too);
// - elsewhere only operator new is counted.
#if defined(__SANITIZE_ADDRESS__)
#define HALVORIN_COUNT_BY_SANITIZER_HOOK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HALVORIN_COUNT_BY_SANITIZER_HOOK 1
#endif
#endif
#if !defined(HALVORIN_COUNT_BY_SANITIZER_HOOK) && defined(__GLIBC__)
#define HALVORIN_COUNT_BY_REPLACING_MALLOC 1
#endif

namespace {

// Tests and benchmarks count on one thread; a plain counter costs one add.
std::size_t allocations = 0;

}  // namespace

#if defined(HALVORIN_COUNT_BY_SANITIZER_HOOK)

// The sanitizer runtime's own interface (compiler-rt's
// sanitizer/allocator_interface.h, which not every compiler ships).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));

namespace {

void countAllocation(const volatile void*, std::size_t) { ++allocations; }
void ignoreFree(const volatile void*) {}

const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreFree);

}  // namespace

#elif defined(HALVORIN_COUNT_BY_REPLACING_MALLOC)

// The C library's own allocator, under the names it keeps for replacements
// to call.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* memory, std::size_t size);
extern "C" void __libc_free(void* memory);

extern "C" void* malloc(std::size_t size) noexcept {
    ++allocations;
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) noexcept {
    ++allocations;
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* memory, std::size_t size) noexcept {
    ++allocations;
    return __libc_realloc(memory, size);
}

extern "C" void free(void* memory) noexcept { __libc_free(memory); }

#endif

namespace {

void* allocate(std::size_t size, std::size_t alignment) {
    if (size == 0) {
        size = 1;
    }
    if (alignment <= alignof(std::max_align_t)) {
        // Counted as the malloc it is.
#if !defined(HALVORIN_COUNT_BY_SANITIZER_HOOK) && !defined(HALVORIN_COUNT_BY_REPLACING_MALLOC)
        ++allocations;
#endif
        return std::malloc(size);
    }
    // posix_memalign is neither replaced nor (with the C library's own
    // allocator) routed through malloc: counted here, unless the sanitizer's
    // hook sees it.
#if !defined(HALVORIN_COUNT_BY_SANITIZER_HOOK)
    ++allocations;
#endif
    void* memory = nullptr;
    if (posix_memalign(&memory, alignment, size) != 0) {
        memory = nullptr;
    }
    return memory;
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
    void* memory = allocate(size, alignment);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

constexpr std::size_t kPlain = alignof(std::max_align_t);

}  // namespace

namespace halvorin::testing {

std::size_t allocationsSoFar() { return allocations; }

}  // namespace halvorin::testing

void* operator new(std::size_t size) { return allocateOrThrow(size, kPlain); }
void* operator new[](std::size_t size) { return allocateOrThrow(size, kPlain); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, kPlain); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, kPlain); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
