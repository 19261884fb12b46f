// The current graphics context: what AppKit's drawing functions draw into.
// Each image being drawn makes its own surface current for the time its
// content is produced; nested drawings stack.
#pragma once

#include <cairo.h>

#include <vector>

#include "platform/sim/control/drawing.h"

namespace sim {

struct GraphicsContext {
    cairo_t* cr = nullptr;
    // Whether the context's y axis runs downwards.
    bool flipped = false;
    // Where its operations are recorded, or null.
    std::vector<DrawingRecord>* records = nullptr;
    // saveGraphicsState calls not yet matched by a restore.
    int saveDepth = 0;
};

// The innermost current context, or null when nothing is being drawn.
GraphicsContext* currentGraphicsContext();

// Makes a context current for the life of a C++ scope. On the way out,
// saves that its drawing left unmatched are undone.
class CurrentGraphicsContext {
public:
    explicit CurrentGraphicsContext(GraphicsContext& context);
    ~CurrentGraphicsContext();
    CurrentGraphicsContext(const CurrentGraphicsContext&) = delete;
    CurrentGraphicsContext& operator=(const CurrentGraphicsContext&) = delete;

private:
    GraphicsContext& context_;
};

// Appends to the context's records, when it keeps them.
void recordOperation(GraphicsContext& context, DrawingRecord record);

}  // namespace sim
