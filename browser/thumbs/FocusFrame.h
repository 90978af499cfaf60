#pragma once
// The keyboard's focus frame of the thumbnail views: a dotted line as the
// platform's lists draw it, here two pixels wide and checkered black and
// white. Whatever lies under it (the browser's light background, a selected
// cell's frame, a dark thumbnail or its outline scrolled under the edge),
// one of the two dots at each place along it stands out from it by far more
// than 3:1.

class QPainter;
class QRect;

// Draws the frame in the two outermost rings of pixels of `frame`, the part
// of it inside `area` only. The dark dots sit where x + y is even, so the
// pattern is the same however the frame is painted in pieces.
void DrawDottedFocusFrame(QPainter& painter, const QRect& frame, const QRect& area);
