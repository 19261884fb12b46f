// Comparing and printing recorded drawing operations.
#include "platform/sim/control/drawing.h"
#include "platform/sim/control/shortest_decimal.h"

namespace sim {

namespace {

bool samePoint(const mac::NSPoint& a, const mac::NSPoint& b) { return a.x == b.x && a.y == b.y; }

bool sameRect(const mac::NSRect& a, const mac::NSRect& b) {
    return samePoint(a.origin, b.origin) && a.size.width == b.size.width &&
           a.size.height == b.size.height;
}

std::string rectText(const mac::NSRect& rect) {
    return "(" + shortestDecimal(rect.origin.x) + "," + shortestDecimal(rect.origin.y) + "," +
           shortestDecimal(rect.size.width) + "," + shortestDecimal(rect.size.height) + ")";
}

}  // namespace

bool operator==(const DrawingRecord& a, const DrawingRecord& b) {
    if (a.op != b.op || !sameRect(a.rect, b.rect) || a.imageName != b.imageName ||
        a.operation != b.operation || a.red != b.red || a.green != b.green || a.blue != b.blue ||
        a.alpha != b.alpha || a.lineWidth != b.lineWidth || a.path.size() != b.path.size() ||
        a.symbolStyle.has_value() != b.symbolStyle.has_value()) {
        return false;
    }
    if (a.symbolStyle && (a.symbolStyle->pointSize != b.symbolStyle->pointSize ||
                          a.symbolStyle->weight != b.symbolStyle->weight)) {
        return false;
    }
    for (std::size_t i = 0; i < a.path.size(); ++i) {
        if (a.path[i].kind != b.path[i].kind || !samePoint(a.path[i].point, b.path[i].point)) {
            return false;
        }
    }
    return true;
}

std::string describe(const DrawingRecord& record) {
    using Op = DrawingRecord::Op;
    switch (record.op) {
    case Op::drawImage: {
        std::string text = "drawImage \"" + record.imageName + "\"";
        if (record.symbolStyle) {
            text += " size=" + shortestDecimal(record.symbolStyle->pointSize) +
                    " weight=" + shortestDecimal(record.symbolStyle->weight);
        }
        return text + " in " + rectText(record.rect);
    }
    case Op::fillRect:
        return "fillRect " + rectText(record.rect) + " operation=" + std::to_string(record.operation);
    case Op::setColor:
        return "setColor rgba=(" + shortestDecimal(record.red) + "," + shortestDecimal(record.green) + "," +
               shortestDecimal(record.blue) + "," + shortestDecimal(record.alpha) + ")";
    case Op::stroke: {
        std::string text = "stroke width=" + shortestDecimal(record.lineWidth);
        for (const PathElement& element : record.path) {
            text += element.kind == PathElement::Kind::moveTo ? " M(" : " L(";
            text += shortestDecimal(element.point.x) + "," + shortestDecimal(element.point.y) + ")";
        }
        return text;
    }
    case Op::saveGraphicsState:
        return "saveGraphicsState";
    case Op::restoreGraphicsState:
        return "restoreGraphicsState";
    case Op::clip:
        return "clip " + rectText(record.rect);
    }
    return "unknown";
}

std::string describe(const std::vector<DrawingRecord>& records) {
    std::string text;
    for (const DrawingRecord& record : records) {
        text += describe(record);
        text += '\n';
    }
    return text;
}

}  // namespace sim
