// Stand-in for <malloc/malloc.h>: the zones' statistics, as the input path's
// benchmark counts blocks in use with them. Written from Apple's public
// documentation; see ../README.md.
#pragma once

#include <stddef.h>

extern "C" {

typedef struct _malloc_zone_t malloc_zone_t;

typedef struct malloc_statistics_t {
    unsigned blocks_in_use;
    size_t size_in_use;
    size_t max_size_in_use;
    size_t size_allocated;
} malloc_statistics_t;

// Fills the statistics of `zone`, or of every zone added up when it is null.
extern void malloc_zone_statistics(malloc_zone_t* zone, malloc_statistics_t* stats);

}  // extern "C"
