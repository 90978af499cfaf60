/*
 * Draws the document's image resized to the output size inside a scroll view whose scroll area is
 * that output size. Each paint maps the visible part of the client to a source region (src) and
 * its destination in output pixels (dst). It first shows a quick rendering of just the visible
 * clip. In an engine mode it then asks the document for an engine rendering of the region, and
 * shows the document's result once that result matches the region, mode, output size and bitmap
 * size. The m_rcShown*, m_sizeShown, m_pShownSource and m_nShownMode fields record what the cached
 * bitmap holds, and they decide whether a paint can reuse it; DropShown clears them all.
 * Left-button panning, scroll-bar drags, batch-mode file dragging and an optional timing callback
 * are handled here too.
 */
#include "app/preview/QVVesperaView.h"

#include <cmath>

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include "app/preview/PreviewGeometry.h"
#include "app/preview/PreviewRendering.h"
#include "core/document/DocumentIds.h"
#include "core/document/PreviewRegion.h"
#include "core/document/QVVesperaDoc.h"
#include "core/resize/InterpolMode.h"
#include "core/settings/AppSettings.h"

namespace {

// The fill for every part of the client that the shown bitmap does not cover opaquely.
constexpr QRgb kBackground = 0xFFFFFFFF;

// True when inner is non-empty and lies wholly inside outer, because clipping inner to outer
// leaves it unchanged.
bool Covers(const imaging::Rect& outer, const imaging::Rect& inner) {
    return !inner.Empty() && Intersect(outer, inner) == inner;
}

// The engine is asked only for a region it can work on: more than 2 pixels
// each way. Regions of at most 4 x 4 pixels are drawn bicubically instead.
bool IsTinyRegion(const imaging::Rect& src) { return src.width <= 4 && src.height <= 4; }
// For example, 5 x 3 is asked for, while 3 x 3 and 4 x 4 are tiny and drawn bicubically. A region
// of 100 x 2 is neither asked for nor tiny, so it keeps its nearest-neighbour rendering.
bool WantsEngineRegion(const imaging::Rect& src) { return src.width > 2 && src.height > 2 && !IsTinyRegion(src); }

}  // namespace

// OnInitialUpdate runs here, so the scroll sizes follow the document before the first paint.
CQVVesperaView::CQVVesperaView(CQVVesperaDoc& document, AppSettings& settings, QWidget* parent)
    : COrvekScrollView(parent), m_doc(document), m_settings(settings) {
    // The view paints every pixel of the client itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // paintEvent fills the background itself through PaintShown.
    viewport()->setAutoFillBackground(false);
    OnInitialUpdate();
}

CQVVesperaView::~CQVVesperaView() = default;

// ---------------------------------------------------------------------------
// Geometry

QSize CQVVesperaView::OutputSize() const { return QSize(m_settings.m_nWidth, m_settings.m_nHeight); }

// The image size comes from the values that OnUpdate cached, so the mapping follows the last
// update rather than the document's current state.
PreviewMapping CQVVesperaView::Mapping() const {
    if (!m_doc.HasImage())
        return PreviewMapping(0, 0, 0, 0, false);
    return PreviewMapping(m_nImageWidth, m_nImageHeight, m_settings.m_nWidth, m_settings.m_nHeight,
                          m_settings.m_nCorrectProp == 1);
}

// visible is the client rectangle at the scroll position, clipped to the output size. src is the
// source part behind it, and dst is that source mapped back to output pixels, which may reach
// beyond visible. The result is empty when any of the three is empty.
std::optional<CQVVesperaView::Regions> CQVVesperaView::VisibleRegions() const {
    const PreviewMapping mapping = Mapping();
    if (!mapping.Valid())
        return std::nullopt;
    const QPoint scroll = GetScrollPosition();
    const QSize client = ClientSize();
    Regions regions;
    regions.visible = Intersect({scroll.x(), scroll.y(), client.width(), client.height()},
                                {0, 0, m_settings.m_nWidth, m_settings.m_nHeight});
    regions.src = mapping.OutputToSource(regions.visible);
    regions.dst = mapping.SourceToOutput(regions.src);
    if (regions.visible.Empty() || regions.src.Empty() || regions.dst.Empty())
        return std::nullopt;
    return regions;
}

// Unlike VisibleRegions, this does not clip the client rectangle to the output size first.
imaging::Rect CQVVesperaView::GetVisibleSourceRect() const {
    const PreviewMapping mapping = Mapping();
    if (!mapping.Valid())
        return {};
    const QPoint scroll = GetScrollPosition();
    const QSize client = ClientSize();
    return mapping.OutputToSource({scroll.x(), scroll.y(), client.width(), client.height()}, false);
}

// For example, a source rect that maps to output (120, 60), seen at scroll position (100, 50),
// lands at client (20, 10).
imaging::Rect CQVVesperaView::SourceToClientRect(const imaging::Rect& source) const {
    imaging::Rect out = Mapping().SourceToOutput(source);
    const QPoint scroll = GetScrollPosition();
    out.x -= scroll.x();
    out.y -= scroll.y();
    return out;
}

// For example, at a ratio of 1.5, a logical x of 10.3 gives 15.45, which rounds to 15.
QPoint CQVVesperaView::DevicePosition(const QPointF& logical) const {
    const double ratio = DevicePixelRatio();
    return QPoint(static_cast<int>(std::lround(logical.x() * ratio)),
                  static_cast<int>(std::lround(logical.y() * ratio)));
}

// ---------------------------------------------------------------------------
// Updates

void CQVVesperaView::DropShown() {
    // Resetting m_lastRequest lets the same region be asked for again after the shown state is
    // dropped.
    m_pCachedBitmap = QPixmap();
    m_pShownSource.reset();
    m_rcShownSrc = m_rcShownDst = m_rcShownClip = {};
    m_sizeShown = QSize();
    m_nShownMode = -10;
    m_bShowsResult = false;
    m_lastRequest.reset();
}

void CQVVesperaView::OnInitialUpdate() {
    DropShown();
    OnUpdate();
}

void CQVVesperaView::OnUpdate() {
    m_nImageWidth = m_doc.HasImage() ? m_doc.ImageWidth() : 0;
    m_nImageHeight = m_doc.HasImage() ? m_doc.ImageHeight() : 0;
    // Without a picture to show (no image, or an output size of 0) the
    // scroll sizes are 10 x 10.
    SetScrollSizes(Mapping().Valid() ? OutputSize() : QSize(10, 10));
    // An update may answer a request, or follow a change that makes an
    // earlier one worth asking again (the end of a batch run).
    m_lastRequest.reset();
    // Timing restarts only when the output size or the source bitmap has changed since the last
    // timed change.
    if (m_timing && (OutputSize() != m_sizeTimed || m_doc.GetSource().get() != m_pTimedSource)) {
        m_sizeTimed = OutputSize();
        m_pTimedSource = m_doc.GetSource().get();
        m_timeSinceChange.start();
        // A fast time is awaited only when there is a source to draw. An engine time is awaited
        // only in an engine mode as well.
        m_bFastPending = m_pTimedSource != nullptr;
        m_bEnginePending = m_bFastPending && IsEngineMode(m_settings.m_nInterpolMode);
    }
    Q_EMIT VisiblePartChanged();
    viewport()->update();
}

// Runs after a paint that drew a bitmap. The fast time is reported on the first such paint after a
// change, and the engine time on the first paint that shows an engine result.
void CQVVesperaView::ReportPainted() {
    if (!m_timing)
        return;
    if (m_bPanning)
        ++m_nPanFrames;
    if (m_bFastPending) {
        m_bFastPending = false;
        m_timing("preview_fast_ms", m_timeSinceChange.elapsed());
    }
    if (m_bEnginePending && m_bShowsResult) {
        m_bEnginePending = false;
        m_timing("preview_engine_ms", m_timeSinceChange.elapsed());
    }
}

// ---------------------------------------------------------------------------
// Drawing

bool CQVVesperaView::ResultFits(const PreviewRegion& result, const Regions& regions, int mode) const {
    // A result of another region, mode, output or image is never drawn here,
    // even when it came late.
    return result.bitmap && result.src == regions.src && result.dst == regions.dst && result.mode == mode &&
           result.outputWidth == m_settings.m_nWidth && result.outputHeight == m_settings.m_nHeight &&
           result.bitmap->Width() == regions.dst.width && result.bitmap->Height() == regions.dst.height;
}

// Drawing modes use their own interpolation, tiny regions use bicubic, and every other mode uses
// nearest-neighbour. The shown state is recorded before rendering, so that with no source or an
// empty clip the cache stays null but still describes this region.
void CQVVesperaView::RenderFastPreview(const Regions& regions, int mode, bool tiny) {
    const imaging::InterpolationMode interpolation = IsDrawingMode(mode) ? DrawingInterpolation(mode)
                                                     : tiny              ? imaging::InterpolationMode::Bicubic
                                                                         : imaging::InterpolationMode::NearestNeighbor;
    std::shared_ptr<const imaging::Bitmap> source = m_doc.GetSource();
    // Only the visible part of the destination is rendered: at a huge
    // enlargement one source pixel covers far more than the client.
    const imaging::Rect clip = Intersect(regions.dst, regions.visible);
    m_rcShownSrc = regions.src;
    m_rcShownDst = regions.dst;
    m_rcShownClip = clip;
    m_sizeShown = OutputSize();
    m_pShownSource = source;
    m_pCachedBitmap = QPixmap();
    if (!source || clip.Empty())
        return;

    // into places dst relative to the clip's corner. For example, a dst of 4000 x 3000 at (0, 0)
    // with a clip of 800 x 600 at (1000, 500) gives into at (-1000, -500) and a bitmap of 800 x
    // 600.
    const imaging::Rect into{regions.dst.x - clip.x, regions.dst.y - clip.y, regions.dst.width, regions.dst.height};
    m_pCachedBitmap = RenderScaled(*source, regions.src, into, clip.width, clip.height, interpolation);
}

// The engine result covers the whole of dst, so the clip becomes dst. The src and dst fields
// already match, because ResultFits checked them.
void CQVVesperaView::ShowResult(const PreviewRegion& result) {
    m_pCachedBitmap = QPixmap::fromImage(result.bitmap->Image());
    m_rcShownClip = result.dst;
    m_bShowsResult = true;
}

// whole is the viewport in device pixels, rounded up. The bitmap is cut out of the background only
// when it has no alpha channel, so a bitmap with alpha is drawn over the fill.
void CQVVesperaView::PaintShown(QPainter& painter) {
    const double ratio = DevicePixelRatio();
    const QRect whole(0, 0, static_cast<int>(std::ceil(viewport()->width() * ratio)),
                      static_cast<int>(std::ceil(viewport()->height() * ratio)));
    const QPoint scroll = GetScrollPosition();
    const QRect shown(m_rcShownClip.x - scroll.x(), m_rcShownClip.y - scroll.y(), m_pCachedBitmap.width(),
                      m_pCachedBitmap.height());
    QRegion background(whole);
    if (!m_pCachedBitmap.isNull() && !m_pCachedBitmap.hasAlphaChannel())
        background -= shown;
    for (const QRect& r : background)
        painter.fillRect(r, QColor::fromRgb(kBackground));
    if (!m_pCachedBitmap.isNull())
        painter.drawPixmap(shown.topLeft(), m_pCachedBitmap);
}

void CQVVesperaView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const double ratio = DevicePixelRatio();
    // Everything below is in device pixels.
    if (ratio != 1.0)
        painter.scale(1.0 / ratio, 1.0 / ratio);

    // Without an image, the client is filled with the palette's base colour, and the shown state
    // is left untouched.
    if (!m_doc.HasImage()) {
        painter.fillRect(QRect(QPoint(0, 0), viewport()->size() * ratio), palette().base());
        return;
    }
    // A spin arrow of the resize panel is held: the last frame stays, and
    // nothing is asked for until the arrow is released.
    if (m_doc.m_bHoldUpdates) {
        PaintShown(painter);
        return;
    }
    // With no visible regions (no image, no output size, or scrolled off), the shown state is
    // dropped and only the background is painted.
    const std::optional<Regions> regions = VisibleRegions();
    if (!regions) {
        DropShown();
        PaintShown(painter);
        return;
    }

    const int mode = m_settings.m_nInterpolMode;
    const bool engine = IsEngineMode(mode);
    const bool tiny = IsTinyRegion(regions->src);
    std::shared_ptr<const PreviewRegion> result = m_doc.GetPreviewResult();
    // The cache can be reused when it renders the same src, dst, output size and source, and
    // either it is an engine result (covering all of dst) or its clip still covers the visible
    // part. For example, scrolling inside one enlarged source pixel keeps src and dst the same,
    // yet the old clip may no longer cover what is visible.
    const bool sameRegion = !m_pCachedBitmap.isNull() && m_rcShownSrc == regions->src && m_rcShownDst == regions->dst &&
                            m_sizeShown == OutputSize() && m_pShownSource == m_doc.GetSource() &&
                            (m_bShowsResult || Covers(m_rcShownClip, regions->visible));

    if (sameRegion && mode == m_nShownMode) {
        if (result && !ResultFits(*result, *regions, mode)) {
            // Made for another request; it must not keep this one from
            // being asked.
            m_doc.DropPreviewResult();
            result.reset();
        }
        // A fitting result is shown only once, and only in an engine mode for a region that is not
        // tiny.
        if (result && !m_bShowsResult && engine && !tiny)
            ShowResult(*result);
    } else {
        // Any pending result belongs to the old region or mode, so it is dropped.
        m_doc.DropPreviewResult();
        result.reset();
        // Between engine modes the nearest-neighbour rendering stays (not
        // the other mode's result); a drawing mode renders anew.
        if (!sameRegion || !engine || tiny || m_bShowsResult)
            RenderFastPreview(*regions, mode, tiny);
        // After this, any result that differs from the current mode fails the check at the next
        // paint.
        m_nShownMode = mode;
        m_bShowsResult = false;
    }
    PaintShown(painter);
    // The painter is finished before the signal, so receivers do not run while this viewport is
    // being painted.
    painter.end();
    if (!m_pCachedBitmap.isNull()) {
        ReportPainted();
        Q_EMIT PicturePainted();
    }

    // The engine is asked only when nothing is pending or shown, and never while panning or
    // dragging a scroll bar. The release handlers repaint so that the request follows afterwards.
    if (engine && !result && !m_bShowsResult && !m_bPanning && !m_bScrolling && WantsEngineRegion(regions->src))
        RequestRegion(*regions, mode);
}

// The same request (region, mode, output size and source) is sent only once until OnUpdate or
// DropShown resets m_lastRequest. A new source with the same regions is asked for again, because
// the source is part of the request.
void CQVVesperaView::RequestRegion(const Regions& regions, int mode) {
    const Request request{regions.src,         regions.dst,          mode,
                          m_settings.m_nWidth, m_settings.m_nHeight, m_doc.GetSource().get()};
    if (m_lastRequest == request)
        return;
    m_lastRequest = request;
    m_doc.RequestPreviewRegion(regions.src, regions.dst);
}

// ---------------------------------------------------------------------------
// Mouse

void CQVVesperaView::mousePressEvent(QMouseEvent* event) {
    // Other buttons keep the base view's handling.
    if (event->button() != Qt::LeftButton) {
        COrvekScrollView::mousePressEvent(event);
        return;
    }
    // In batch mode with an image, the left button arms a file drag instead of panning.
    if (m_settings.m_bBatchMode && m_doc.HasImage()) {
        m_bDragPending = true;
        m_ptDragStart = event->position().toPoint();
        return;
    }
    // The pan start is kept in device pixels, together with the scroll position at that moment.
    m_ptPanMouse = DevicePosition(event->position());
    m_ptPanScroll = GetScrollPosition();
    m_bPanning = true;
    m_panTimer.start();
    m_nPanFrames = 0;
    viewport()->setCursor(Qt::ClosedHandCursor);
}

void CQVVesperaView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if (m_bDragPending) {
        if ((event->position().toPoint() - m_ptDragStart).manhattanLength() >= QApplication::startDragDistance()) {
            m_bDragPending = false;
            StartFileDrag();
        }
        return;
    }
    if (!m_bPanning)
        return;
    // The content follows the hand. For example, with a start scroll of (200, 100), a press at
    // (50, 50) and the mouse now at (30, 70), the target is (220, 80).
    const QPoint target = m_ptPanScroll + (m_ptPanMouse - DevicePosition(event->position()));
    // Only along an axis the content overflows; a centred axis stays.
    const QSize total = GetTotalSize(), client = ClientSize();
    const QPoint current = GetScrollPosition();
    ScrollToPosition(QPoint(total.width() > client.width() ? target.x() : current.x(),
                            total.height() > client.height() ? target.y() : current.y()));
}

void CQVVesperaView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        COrvekScrollView::mouseReleaseEvent(event);
        return;
    }
    // A release before the drag distance is reached cancels the armed drag.
    m_bDragPending = false;
    if (!m_bPanning)
        return;
    m_bPanning = false;
    if (m_timing) {
        m_timing("pan_frames", m_nPanFrames);
        m_timing("pan_ms", m_panTimer.elapsed());
    }
    viewport()->unsetCursor();
    // The next drawing asks for the engine region.
    viewport()->update();
}

// Left and Right without modifiers go to the previous and next image only when a command runner is
// set. Otherwise the key goes to the base view.
void CQVVesperaView::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier && m_runCommand &&
        (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        m_runCommand(event->key() == Qt::Key_Right ? ID_NEXT_IMAGE : ID_PREV_IMAGE);
        return;
    }
    COrvekScrollView::keyPressEvent(event);
}

// Holds the document's file as a single local-file URL. setMimeData in StartFileDrag hands it to
// the QDrag.
QMimeData* CQVVesperaView::MakeDropFilesBlock(const QString& path) {
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    return data;
}

// A document with no path on disk cannot be dragged.
void CQVVesperaView::StartFileDrag() {
    const QString path = m_doc.GetPathName();
    if (path.isEmpty())
        return;
    // Qt owns the drag once it runs: it deletes it when the target has
    // read the data, which on X11 comes after exec returns (and may come
    // inside exec for a drop into this program), so it is never deleted
    // here.
    auto* drag = new QDrag(this);
    drag->setMimeData(MakeDropFilesBlock(path));
    // A replacement runner, when one is set, runs the drag instead of exec.
    if (m_execDrag)
        m_execDrag(*drag, Qt::CopyAction);
    else
        drag->exec(Qt::CopyAction, Qt::CopyAction);
}

// ---------------------------------------------------------------------------
// Scrolling and size

void CQVVesperaView::OnScrolled() { Q_EMIT VisiblePartChanged(); }

// While this flag is set, paintEvent asks the engine for nothing.
void CQVVesperaView::OnScrollBarPressed() { m_bScrolling = true; }

void CQVVesperaView::OnScrollBarReleased() {
    m_bScrolling = false;
    Q_EMIT VisiblePartChanged();
    // The next drawing asks for the engine region.
    viewport()->update();
}

// A resize changes the visible part, just as a scroll does.
void CQVVesperaView::resizeEvent(QResizeEvent* event) {
    COrvekScrollView::resizeEvent(event);
    Q_EMIT VisiblePartChanged();
}
