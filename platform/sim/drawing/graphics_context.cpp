#include "platform/sim/drawing/graphics_context.h"
#include "platform/sim/drawing/drawing_calls.h"

#include <cstdio>
#include <cstdlib>

#include "platform/sim/runtime/machine_state.h"

namespace sim {

namespace {

std::vector<GraphicsContext*>& contextStack() { return processState().graphicsContexts; }

// The compositing operations anything here draws with: clearing (the
// status icon's) and source-over (the platform's usual one, which tests
// draw with). Any other is not modelled, and a fault.
cairo_operator_t cairoOperator(mac::NSCompositingOperation operation) {
    constexpr mac::NSCompositingOperation kSourceOver = 2;
    switch (operation) {
    case mac::NSCompositingOperationClear: return CAIRO_OPERATOR_CLEAR;
    case kSourceOver: return CAIRO_OPERATOR_OVER;
    default:
        std::fprintf(stderr, "halvorin-sim: NSRectFillUsingOperation: compositing operation %lu is not supported\n",
                     operation);
        std::abort();
    }
}

}  // namespace

GraphicsContext* currentGraphicsContext() {
    auto& stack = contextStack();
    return stack.empty() ? nullptr : stack.back();
}

CurrentGraphicsContext::CurrentGraphicsContext(GraphicsContext& context) : context_(context) {
    contextStack().push_back(&context);
}

CurrentGraphicsContext::~CurrentGraphicsContext() {
    while (context_.saveDepth > 0) {
        cairo_restore(context_.cr);
        --context_.saveDepth;
    }
    contextStack().pop_back();
}

void recordOperation(GraphicsContext& context, DrawingRecord record) {
    if (context.records != nullptr) {
        context.records->push_back(std::move(record));
    }
}

// With no current graphics context these draw nothing, as on the platform.

void saveState() {
    GraphicsContext* context = currentGraphicsContext();
    if (context == nullptr) {
        return;
    }
    cairo_save(context->cr);
    ++context->saveDepth;
    DrawingRecord record;
    record.op = DrawingRecord::Op::saveGraphicsState;
    recordOperation(*context, std::move(record));
}

void restoreState() {
    GraphicsContext* context = currentGraphicsContext();
    if (context == nullptr) {
        return;
    }
    DrawingRecord record;
    record.op = DrawingRecord::Op::restoreGraphicsState;
    recordOperation(*context, std::move(record));
    // A restore with no matching save has nothing to undo.
    if (context->saveDepth > 0) {
        cairo_restore(context->cr);
        --context->saveDepth;
    }
}

void clipToRect(mac::NSRect rect) {
    GraphicsContext* context = currentGraphicsContext();
    if (context == nullptr) {
        return;
    }
    cairo_new_path(context->cr);
    cairo_rectangle(context->cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(context->cr);
    DrawingRecord record;
    record.op = DrawingRecord::Op::clip;
    record.rect = rect;
    recordOperation(*context, std::move(record));
}

void fillRectWith(mac::NSRect rect, mac::NSCompositingOperation operation) {
    GraphicsContext* context = currentGraphicsContext();
    if (context == nullptr) {
        return;
    }
    cairo_t* cr = context->cr;
    cairo_save(cr);
    cairo_set_operator(cr, cairoOperator(operation));
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_fill(cr);
    cairo_restore(cr);
    DrawingRecord record;
    record.op = DrawingRecord::Op::fillRect;
    record.rect = rect;
    record.operation = operation;
    recordOperation(*context, std::move(record));
}

}  // namespace sim
