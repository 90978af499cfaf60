// CThumbsBrowser: where the items are, what lies under a point, the drag gap
// animation, the painting of the visible items and the caption animation.
#include <QStringList>

#include <algorithm>
#include <mutex>

#include "browser/builder/Thumbnails.h"
#include "browser/cells/DecodedDibCache.h"
#include "browser/cells/ThumbCacheLock.h"
#include "browser/cells/ThumbDecoder.h"
#include "browser/thumbs/ThumbsBrowser.h"
#include "browser/thumbs/ThumbsView.h"
#include "imagefiles/ImageFileNames.h"

namespace {

constexpr int kMarkerSize = 50;

// Moves an offset one step towards 0.
std::int16_t StepTowardsZero(std::int16_t offset) {
    // The step is clamped so the offset never crosses zero: with a step of 5, an offset of 7
    // becomes 2 and then 0, and -7 becomes -2 and then 0.
    if (offset > 0)
        return static_cast<std::int16_t>(std::max(0, offset - g_nDragGapStep));
    if (offset < 0)
        return static_cast<std::int16_t>(std::min(0, offset + g_nDragGapStep));
    return 0;
}

}  // namespace

// Client size and scroll come from the view only when there is one; otherwise they keep
// ThumbsGeometry's defaults.
ThumbsGeometry CThumbsBrowser::Geometry(const CThumbsView* view) const {
    ThumbsGeometry g;
    g.cell = GetCellSize();
    if (view != nullptr) {
        g.client = view->ClientSize();
        g.scroll = view->ScrollPosition();
    }
    g.count = static_cast<int>(m_items.GetCount());
    g.singleRow = m_bSingleRow != 0;
    return g;
}

int CThumbsBrowser::GetColumnCount(CThumbsView* view) { return Geometry(view).Columns(); }

// Returns an item's horizontal shift while a drag gap opens or closes, and stores it in
// m_arrOffsets, so every call advances that item's animation. While closing, each call moves the
// offset one step towards 0. On the insertion row, items left of the insertion column get -m_nGap
// and the rest +m_nGap, with an offset already at the full gap held there. On the row the
// insertion point left, offsets step back to 0; elsewhere they are 0. Example: 4 columns and
// insert index 6 give row 1, column 2, so columns 0 and 1 move left and 2 and 3 move right.
int CThumbsBrowser::GapOffset(int index, int row, int col, int cols) {
    if (m_arrOffsets.empty())
        return 0;
    // Negative indices use the first entry and indices past the end use the last, so the array is
    // never read out of range.
    const std::size_t j = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, index)), m_arrOffsets.size() - 1);
    std::int16_t& offset = m_arrOffsets[j];
    if (m_bClosingGap) {
        offset = StepTowardsZero(offset);
    } else if (m_nInsertIndex >= 0 && m_nInsertIndex / cols == row) {
        const std::int16_t max = static_cast<std::int16_t>(g_nDragGapMax);
        if (col < m_nInsertIndex - row * cols) {
            if (offset != -max)
                offset = static_cast<std::int16_t>(-m_nGap);
        } else if (offset != max) {
            offset = static_cast<std::int16_t>(m_nGap);
        }
    } else if (m_nInsertIndex >= 0 && row == m_nPrevInsertRow) {
        offset = StepTowardsZero(offset);
    } else {
        offset = 0;
    }
    return offset;
}

QPoint CThumbsBrowser::GetItemPos(CThumbsView* view, int index) {
    const ThumbsGeometry g = Geometry(view);
    QPoint p = g.ItemPos(index);
    // A single row gets no gap shift; in a grid, reading a position also steps the item's stored
    // offset.
    if (!g.singleRow) {
        const int cols = g.Columns();
        p.rx() += GapOffset(index, index / cols, index % cols, cols);
    }
    return p;
}

QRect CThumbsBrowser::GetItemRect(CThumbsView* view, int index) {
    // With no columns there is no place for any item, so the rectangle is empty.
    if (GetColumnCount(view) == 0)
        return QRect(0, 0, 0, 0);
    return QRect(GetItemPos(view, index), GetCellSize());
}

QRect CThumbsBrowser::GetLabelRect(CThumbsView* view, int index) {
    const QRect r = GetItemRect(view, index);
    // The caption is the bottom strip of the cell, at most the cell's height: if kCaptionHeight
    // were 20, a 100 pixel cell would get the strip from 80 to 100 below its top.
    return QRect(r.left(), r.top() + r.height() - kCaptionHeight, r.width(), std::min(r.height(), kCaptionHeight));
}

int CThumbsBrowser::GetRowOf(CThumbsView* view, int index) { return Geometry(view).RowOf(index); }

QRect CThumbsBrowser::GetRowRect(CThumbsView* view, int index) {
    // Converted to view coordinates and widened to the client width, or without a view to the
    // item's right edge, so an invalidation covers every column of the row.
    const QRect r = GetItemRect(view, index).translated(-Geometry(view).scroll);
    return QRect(0, r.top(), view ? view->ClientSize().width() : r.right() + 1, r.height());
}

QRect CThumbsBrowser::GetRowRectOfRow(CThumbsView* view, int row) {
    // A row is named by its first item, the row times the column count.
    return GetRowRect(view, row * GetColumnCount(view));
}

int CThumbsBrowser::HitTest(CThumbsView* view, QPoint point) {
    const ThumbsGeometry g = Geometry(view);
    // SlotAt picks the grid slot under the point; the check against the item's gap-shifted
    // rectangle, in content coordinates, then rejects points the shift has moved out of the cell.
    const int index = g.SlotAt(point);
    if (index < 0)
        return -1;
    return GetItemRect(view, index).contains(point + g.scroll) ? index : -1;
}

int CThumbsBrowser::GetInsertIndexAt(CThumbsView* view, QPoint point) { return Geometry(view).InsertIndexAt(point); }

QSize CThumbsBrowser::GetContentSize(CThumbsView* view) { return Geometry(view).ContentSize(); }

void CThumbsBrowser::EnsureVisible(int index) {
    CThumbsView* view = m_pView.load();
    // A grid scrolls down and up; a single row, whose vertical range is
    // always empty, across by the same rule.
    const bool across = m_bSingleRow != 0;
    // Nothing happens without a view or when the view cannot scroll in that direction.
    if (view == nullptr || (across ? view->HorizontalRangeEmpty() : view->VerticalRangeEmpty()))
        return;
    const QPoint scroll = view->ScrollPosition();
    const QRect r = GetItemRect(view, index).translated(-scroll);
    const QRect client(QPoint(0, 0), view->ClientSize());
    if (client.contains(r))
        return;
    if (across) {
        const int right = r.left() + r.width(), clientRight = client.width();
        // A cell cut off on the left is aligned to the left edge; one cut off on the right is
        // brought in with one extra cell width of space beyond it.
        if (r.left() < 0)
            view->ScrollToPosition(QPoint(scroll.x() + r.left(), scroll.y()));
        else if (right > clientRight)
            view->ScrollToPosition(QPoint(scroll.x() + GetCellSize().width() + right - clientRight, scroll.y()));
        return;
    }
    // Example: client height 400, cell height 100 and cell top 350 give bottom 450, which is 50
    // too far; the scroll moves down by 100 + 50 = 150, leaving the cell at 200 to 300 with a free
    // cell's height below it.
    const int bottom = r.top() + r.height(), clientBottom = client.height();
    if (r.top() < 0)
        view->ScrollToPosition(QPoint(scroll.x(), scroll.y() + r.top()));
    else if (bottom > clientBottom)
        view->ScrollToPosition(QPoint(scroll.x(), scroll.y() + GetCellSize().height() + bottom - clientBottom));
}

void CThumbsBrowser::AnimateGap(CThumbsView* view) {
    // Runs only while an insertion point is shown or a gap is closing.
    if (view == nullptr || (m_nInsertIndex == -1 && !m_bClosingGap))
        return;
    const int insertRow = GetRowOf(view, std::max(0, m_nInsertIndex));
    // Each pass raises m_nGap and repaints at once, so the GapOffset calls made while painting see
    // every gap value. With a maximum of 20 and a step of 5, the passes use 0, 5, 10, 15 and 20.
    // The step is at least 1, so the loop ends even when g_nDragGapStep is 0.
    for (int g = 0; g <= g_nDragGapMax; g += std::max(1, g_nDragGapStep)) {
        m_nGap = g;
        // When the insertion point has moved to another row, the old row is repainted too, so its
        // offsets step back to 0.
        if (!m_bClosingGap && m_nPrevInsertRow >= 0 && m_nPrevInsertRow != insertRow)
            view->Invalidate(GetRowRectOfRow(view, m_nPrevInsertRow), true);
        view->Invalidate(m_nInsertIndex >= 0 ? GetRowRect(view, m_nInsertIndex) : QRect(), true);
        view->UpdateWindow();
    }
}

void CThumbsBrowser::ResetOffsets() {
    std::fill(m_arrOffsets.begin(), m_arrOffsets.end(), std::int16_t{0});
    m_nGap = 0;
}

namespace {

// The marker box around the insertion point of item position p.
QRect MarkerBox(QPoint p, QSize cell, int cols, int gap) {
    // In a single column the insertion point is the middle of the cell's top edge; otherwise it is
    // the middle of its left edge. The box is then moved left by the gap. Example: position (200,
    // 100), a 120 by 150 cell, 4 columns and gap 10 give centre (200, 175) and a 50 pixel box
    // starting at (165, 150).
    const QPoint centre =
        cols == 1 ? QPoint(p.x() + cell.width() / 2, p.y()) : QPoint(p.x(), p.y() + cell.height() / 2);
    return QRect(centre.x() - kMarkerSize / 2 - gap, centre.y() - kMarkerSize / 2, kMarkerSize, kMarkerSize);
}

}  // namespace

void CThumbsBrowser::DrawInsertMarker(QPainter& painter, CThumbsView* view) {
    // The marker needs both an insertion point and a drag cell to draw inside it.
    if (m_nInsertIndex < 0 || !m_pDragCell)
        return;
    const QRect box = MarkerBox(GetItemPos(view, m_nInsertIndex), GetCellSize(), GetColumnCount(view), m_nGap)
                          .translated(-Geometry(view).scroll);
    // The rectangle is shrunk by one pixel because QPainter's outline reaches one pixel past a
    // rectangle's right and bottom edges; the drag cell is drawn 2 pixels inside the outline.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    m_pDragCell->DrawInto(painter, box.adjusted(2, 2, -2, -2), m_strContextPath, true);
}

void CThumbsBrowser::EraseInsertMarker(CThumbsView* view) {
    if (view == nullptr || m_nInsertIndex < 0)
        return;
    // Uses the same gap as the drawing, so the invalidated box matches where the marker was
    // painted, and then repaints at once.
    const QRect box = MarkerBox(GetItemPos(view, m_nInsertIndex), GetCellSize(), GetColumnCount(view), m_nGap);
    view->Invalidate(box.translated(-view->ScrollPosition()), true);
    view->UpdateWindow();
}

// Normalized so a drag up or to the left still gives a positive width and height.
QRect CThumbsBrowser::RubberBandRect() const { return QRect(m_ptAnchor, m_ptBandEnd).normalized(); }

void CThumbsBrowser::DrawRubberBand(CThumbsView* view, int x, int y, bool erase) {
    if (view == nullptr)
        return;
    // The old band is remembered only if it was drawn, so the first call repaints just the new
    // place; the one pixel widening below covers the outline on the edges.
    const QRect before = m_bBandDrawn ? RubberBandRect() : QRect();
    m_ptBandEnd = QPoint(x, y);
    m_bBandDrawn = erase ? 0 : 1;
    if (erase) {
        view->Invalidate(QRect(), false);
    } else {
        // The outline is painted by the view; only its old and new place change.
        view->Invalidate(before.united(RubberBandRect()).adjusted(-1, -1, 1, 1), false);
    }
}

void CThumbsBrowser::EraseRubberBand(CThumbsView* view, int x, int y) {
    // Cleared even without a view, so a later DrawRubberBand does not treat the old band as drawn.
    m_bBandDrawn = 0;
    if (view == nullptr)
        return;
    view->Invalidate(QRect(m_ptAnchor, QPoint(x, y)).normalized().adjusted(-1, -1, 1, 1), false);
    view->UpdateWindow();
}

void CThumbsBrowser::OnDraw(CThumbsView* view, IBorderBuffer& surface, QPainter& painter, const QRect& givenClip) {
    // m_nCellsDrawn counts the DrawItem calls of this paint.
    m_nCellsDrawn = 0;
    const int count = static_cast<int>(m_items.GetCount());
    if (count == 0)
        return;
    const ThumbsGeometry g = Geometry(view);
    // An empty clip stands for the whole client area, in content coordinates at the scroll
    // position.
    const QRect clip = givenClip.isEmpty() ? QRect(g.scroll, g.client) : givenClip;
    // first and last bound a half-open range: last itself is excluded.
    const auto [first, last] = g.IndicesMeeting(clip);

    std::vector<CItem*> visible;
    visible.reserve(static_cast<std::size_t>(last - first));
    {
        auto position = m_items.FindIndex(static_cast<std::size_t>(first));
        for (int i = first; i < last && position != m_items.end(); ++i, ++position)
            visible.push_back(position->get());
    }
    // Whatever browser listed last, a cell shown without a thumbnail gets
    // one: its path goes to the front of the builder's work, which wakes.
    QStringList missing;
    {
        // The cache is searched under g_csThumbCache, and the builder is only called after the
        // lock is released.
        std::lock_guard lock(g_csThumbCache);
        for (const CItem* item : visible) {
            CellRef found;
            if (!LookupThumb(item->m_strPath, found))
                missing.append(item->m_strPath);
        }
    }
    if (!missing.isEmpty())
        PrioritizeThumbnailFiles(this, missing);
    // A grid's rows are taken whole: only their cells that meet the clip are drawn.
    const QSize cell = g.cell;
    for (int i = first; i < last; ++i) {
        // Uses the gap-shifted position widened by one pixel, the same test DrawItem applies.
        if (QRect(GetItemPos(view, i), cell).adjusted(-1, -1, 1, 1).intersects(clip))
            DrawItem(view, surface, painter, i, clip);
    }
    // Drawn after the cells so it lies on top; a closing gap shows no marker.
    if (m_nInsertIndex >= 0 && !m_bClosingGap)
        DrawInsertMarker(painter, view);
    DecodeRowsAhead(view);
}

CThumbDecoder& CThumbsBrowser::ThumbDecoder() {
    // Created on first use and then kept by the browser.
    if (!m_pDecoder)
        m_pDecoder = std::make_unique<CThumbDecoder>();
    return *m_pDecoder;
}

void CThumbsBrowser::DecodeRowsAhead(CThumbsView* view) {
    const ThumbsGeometry g = Geometry(view);
    const int h = g.cell.height();
    // Ahead decoding applies only to grids that have items, a positive cell height and a visible
    // client area, which keeps the divisions by h valid.
    if (view == nullptr || g.singleRow || g.count == 0 || h <= 0 || g.client.height() <= 0)
        return;
    const int cols = g.Columns();
    const AheadKey key{g.scroll.y(), g.count, cols, h, g.client.height()};
    if (key == m_aheadKey)
        return;  // the rows are the same as at the last hand-over
    // Rows round up: 10 items in 4 columns make 3. Example: scroll 250, cell height 100 and client
    // height 300 give first row 2 and last row 5.
    const int rows = (g.count + cols - 1) / cols;
    const int firstRow = g.scroll.y() / h;
    const int lastRow = (g.scroll.y() + g.client.height() - 1) / h;
    // The screen first: while the builder still makes thumbnails of visible
    // pictures, the rows after them wait (a later painting asks again).
    // Files of other kinds never get one and do not hold them up.
    {
        auto position = m_items.FindIndex(static_cast<std::size_t>(firstRow) * cols);
        for (int i = firstRow * cols; i < std::min(g.count, (lastRow + 1) * cols) && position != m_items.end();
             ++i, ++position) {
            const QString& path = (*position)->m_strPath;
            if (!IsSupportedImageExtension(path))
                continue;
            CellRef cell;
            const bool built = LookupThumb(path, cell) && cell && cell->HasThumbnailData();
            if (cell)
                ReleaseThumb(cell);
            // Returning before m_aheadKey is updated makes the next paint with the same key check
            // again.
            if (!built)
                return;
        }
    }
    // A negative stored scrollY counts as no earlier hand-over; an unchanged scroll keeps the last
    // direction.
    if (m_aheadKey.scrollY >= 0 && key.scrollY != m_aheadKey.scrollY)
        m_bScrolledUp = key.scrollY < m_aheadKey.scrollY;
    m_aheadKey = key;

    const int screen = lastRow - firstRow + 1;
    const int visibleCells = screen * cols;
    const int capacity = static_cast<int>(g_DecodedDibs.Capacity());
    // At most three screens of cells, leaving room in the decoded cache for the visible ones: 20
    // visible cells give 60 with capacity 100, but 30 with capacity 50.
    const int budget = std::min(3 * visibleCells, capacity - visibleCells);
    if (budget <= 0)
        return;
    // The rows in the order they are wanted: ahead in the direction of the
    // scrolling, then behind.
    std::vector<int> order;
    const int step = m_bScrolledUp ? -1 : 1;
    const int ahead = m_bScrolledUp ? firstRow - 1 : lastRow + 1;
    const int behind = m_bScrolledUp ? lastRow + 1 : firstRow - 1;
    // Scrolling down with rows 2 to 5 on screen gives rows 6 to 13 ahead, then 1, 0, -1 and -2
    // behind; rows outside the list are skipped below.
    for (int i = 0; i < 2 * screen; ++i)
        order.push_back(ahead + step * i);
    for (int i = 0; i < screen; ++i)
        order.push_back(behind - step * i);

    std::vector<CellRef> cells;
    for (const int row : order) {
        if (row < 0 || row >= rows || static_cast<int>(cells.size()) >= budget)
            continue;
        auto position = m_items.FindIndex(static_cast<std::size_t>(row) * cols);
        for (int col = 0; col < cols && position != m_items.end() && static_cast<int>(cells.size()) < budget;
             ++col, ++position) {
            CellRef cell;
            if (!LookupThumb((*position)->m_strPath, cell) || !cell)
                continue;
            // Only cells that have thumbnail data but no DIB yet go to the decoder; each lookup is
            // paired with ReleaseThumb.
            if (!cell->HoldsDib() && cell->HasThumbnailData())
                cells.push_back(cell);
            ReleaseThumb(cell);
        }
    }
    ThumbDecoder().Decode(std::move(cells));
}

void CThumbsBrowser::DrawItem(CThumbsView* view, IBorderBuffer& surface, QPainter& painter, int index,
                              const QRect& clip) {
    // Counted before the checks, so missing items and cells outside the clip are counted as well.
    ++m_nCellsDrawn;
    const CItem* item = GetItem(index);
    if (item == nullptr)
        return;
    const QPoint p = GetItemPos(view, index);
    const QRect r(p, GetCellSize());
    if (!r.adjusted(-1, -1, 1, 1).intersects(clip))
        return;
    // The cell draws at its own corner, the painter moved there, so that
    // every cell draws with the same small numbers wherever it lies: Qt lays
    // text out in 26.6 fixed point, whose range ends at 2^25 pixels, and a
    // long basket's row goes far beyond.
    painter.save();
    painter.translate(p - Geometry(view).scroll);
    const bool selected = item->m_bSelected != 0;
    // A cell that Select all loaded stands in until the cache has a built
    // one for the item.
    const auto loaded = m_selectAllCells.constFind(item->m_strPath);
    const bool standIn = loaded != m_selectAllCells.cend();
    CellRef cached;
    bool drawn = false;
    if (LookupThumb(item->m_strPath, cached) && cached) {
        if (!standIn || cached->HasThumbnailData()) {
            if (standIn)
                m_selectAllCells.erase(loaded);
            cached->Draw(painter, surface, 0, 0, item->m_strPath, selected, false);
            drawn = true;
        }
        ReleaseThumb(cached);
    }
    if (!drawn) {
        const std::shared_ptr<CPaletteItem> temp = standIn ? *loaded : CreateTempItem();
        if (temp)
            temp->Draw(painter, surface, 0, 0, item->m_strPath, selected, false);
    }
    painter.restore();
}

// Unlike GetItemPos, reads the stored offset without stepping it, so the gap animation does not
// move; indices outside the array get no shift.
QPoint CThumbsBrowser::DrawnItemPos(CThumbsView* view, int index) const {
    const ThumbsGeometry g = Geometry(view);
    QPoint p = g.ItemPos(index);
    if (!g.singleRow && index >= 0 && static_cast<std::size_t>(index) < m_arrOffsets.size())
        p.rx() += m_arrOffsets[static_cast<std::size_t>(index)];
    return p;
}

void CThumbsBrowser::OnTimerTick(int timerId) {
    // Auto-scroll ticks are handled first; during a rubber band drag no caption is repainted.
    if (OnAutoScrollTimer(timerId))
        return;
    CThumbsView* view = m_pView.load();
    if (m_bRubberBand || view == nullptr)
        return;
    const QPoint scroll = view->ScrollPosition();
    int index = -1;
    // index follows the list position of every item, selected or not, so it matches DrawnItemPos.
    for (const auto& item : m_items) {
        ++index;
        if (!item->m_bSelected)
            continue;
        CellRef cell;
        if (!LookupThumb(item->m_strPath, cell) || !cell)
            continue;
        // The caption's rectangle is where it was last drawn, relative to
        // the cell's corner.
        const QRect r = cell->ScrollLabel(0);
        ReleaseThumb(cell);
        // Only a caption with a non-empty rectangle is invalidated, moved from the cell's corner
        // into view coordinates.
        if (!r.isEmpty())
            view->Invalidate(r.translated(DrawnItemPos(view, index) - scroll), false);
    }
}
