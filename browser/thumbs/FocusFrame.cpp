/*
 * Draws the keyboard focus frame as a checkered two-pixel line. The four sides are built as bands
 * kLineWidth deep, with the left and right bands running only between the top and bottom bands so
 * no pixel is covered twice. Each side is clipped to `area` and filled white, and the dark dots of
 * all sides are gathered and drawn in one drawRects call. The painter's state is saved and
 * restored around all of this.
 */
#include "browser/thumbs/FocusFrame.h"

#include <QPainter>
#include <QRect>
#include <QVector>

#include <algorithm>

namespace {

constexpr int kLineWidth = 2;

// The dark dots of one side of the frame that lie inside `area`.
void AddDots(const QRect& side, const QRect& area, QVector<QRect>& dots) {
    const QRect part = side.intersected(area);
    // Each row starts on the pixel where x + y is even. For example, with left 3 and row 4, 3 + 4
    // is odd, so the first dot falls at x 4.
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left() + ((part.left() + y) & 1); x <= part.right(); x += 2)
            dots.append(QRect(x, y, 1, 1));
}

}  // namespace

void DrawDottedFocusFrame(QPainter& painter, const QRect& frame, const QRect& area) {
    // Below four pixels the left and right bands would get a negative height.
    if (frame.width() < 2 * kLineWidth || frame.height() < 2 * kLineWidth)
        return;
    const QRect sides[] = {
        {frame.left(), frame.top(), frame.width(), kLineWidth},
        {frame.left(), frame.bottom() - kLineWidth + 1, frame.width(), kLineWidth},
        {frame.left(), frame.top() + kLineWidth, kLineWidth, frame.height() - 2 * kLineWidth},
        {frame.right() - kLineWidth + 1, frame.top() + kLineWidth, kLineWidth, frame.height() - 2 * kLineWidth},
    };
    QVector<QRect> dots;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const QRect& side : sides) {
        painter.fillRect(side.intersected(area), Qt::white);
        AddDots(side, area, dots);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRects(dots.constData(), static_cast<int>(dots.size()));
    painter.restore();
}
