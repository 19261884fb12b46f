#include "platform/sim/graphics_context.h"

#include <cstdio>
#include <cstdlib>

#include "platform/sim/machine_state.h"

namespace sim {

namespace {

std::vector<GraphicsContext*>& contextStack() { return processState().graphicsContexts; }

cairo_operator_t cairoOperator(mac::NSCompositingOperation operation) {
    // NSCompositingOperation's values, in the platform's order; 11 (plus
    // darker) and 12 (highlight) have no Cairo counterpart.
    static const int operators[] = {
        CAIRO_OPERATOR_CLEAR,      CAIRO_OPERATOR_SOURCE,      CAIRO_OPERATOR_OVER,
        CAIRO_OPERATOR_IN,         CAIRO_OPERATOR_OUT,         CAIRO_OPERATOR_ATOP,
        CAIRO_OPERATOR_DEST_OVER,  CAIRO_OPERATOR_DEST_IN,     CAIRO_OPERATOR_DEST_OUT,
        CAIRO_OPERATOR_DEST_ATOP,  CAIRO_OPERATOR_XOR,         -1,
        -1,                        CAIRO_OPERATOR_ADD,         CAIRO_OPERATOR_MULTIPLY,
        CAIRO_OPERATOR_SCREEN,     CAIRO_OPERATOR_OVERLAY,     CAIRO_OPERATOR_DARKEN,
        CAIRO_OPERATOR_LIGHTEN,    CAIRO_OPERATOR_COLOR_DODGE, CAIRO_OPERATOR_COLOR_BURN,
        CAIRO_OPERATOR_SOFT_LIGHT, CAIRO_OPERATOR_HARD_LIGHT,  CAIRO_OPERATOR_DIFFERENCE,
        CAIRO_OPERATOR_EXCLUSION,  CAIRO_OPERATOR_HSL_HUE,     CAIRO_OPERATOR_HSL_SATURATION,
        CAIRO_OPERATOR_HSL_COLOR,  CAIRO_OPERATOR_HSL_LUMINOSITY,
    };
    if (operation >= sizeof(operators) / sizeof(operators[0]) || operators[operation] < 0) {
        std::fprintf(stderr, "sim: NSRectFillUsingOperation: compositing operation %lu is not supported\n",
                     operation);
        std::abort();
    }
    return static_cast<cairo_operator_t>(operators[operation]);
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

}  // namespace sim

// With no current graphics context these draw nothing, as on the platform.
namespace mac {

void saveGraphicsState() {
    sim::GraphicsContext* context = sim::currentGraphicsContext();
    if (context == nullptr) {
        return;
    }
    cairo_save(context->cr);
    ++context->saveDepth;
    sim::DrawingRecord record;
    record.op = sim::DrawingRecord::Op::saveGraphicsState;
    sim::recordOperation(*context, std::move(record));
}

void restoreGraphicsState() {
    sim::GraphicsContext* context = sim::currentGraphicsContext();
    if (context == nullptr) {
        return;
    }
    sim::DrawingRecord record;
    record.op = sim::DrawingRecord::Op::restoreGraphicsState;
    sim::recordOperation(*context, std::move(record));
    // A restore with no matching save has nothing to undo.
    if (context->saveDepth > 0) {
        cairo_restore(context->cr);
        --context->saveDepth;
    }
}

void NSRectClip(NSRect rect) {
    sim::GraphicsContext* context = sim::currentGraphicsContext();
    if (context == nullptr) {
        return;
    }
    cairo_new_path(context->cr);
    cairo_rectangle(context->cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(context->cr);
    sim::DrawingRecord record;
    record.op = sim::DrawingRecord::Op::clip;
    record.rect = rect;
    sim::recordOperation(*context, std::move(record));
}

void NSRectFillUsingOperation(NSRect rect, NSCompositingOperation operation) {
    sim::GraphicsContext* context = sim::currentGraphicsContext();
    if (context == nullptr) {
        return;
    }
    cairo_t* cr = context->cr;
    cairo_save(cr);
    cairo_set_operator(cr, sim::cairoOperator(operation));
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_fill(cr);
    cairo_restore(cr);
    sim::DrawingRecord record;
    record.op = sim::DrawingRecord::Op::fillRect;
    record.rect = rect;
    record.operation = operation;
    sim::recordOperation(*context, std::move(record));
}

}  // namespace mac
