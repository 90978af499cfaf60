/*
 * Shows a thumbnail grid in a scroll area that passes the mouse, key, timer, tooltip, drag and
 * command events to a linked CThumbsBrowser. Qt buttons, modifiers and drop actions are turned
 * into the browser's MK_ flags and DROPEFFECT values. The browser draws in content coordinates and
 * calls back into Invalidate, UpdateWindow and ScrollToPosition. Invalidated areas collect in
 * m_pending, which the timer flushes with a synchronous repaint. A close requested while a
 * left-button handler runs (m_nBusy above zero) is deferred until EndBusy.
 */
#include "browser/thumbs/ThumbsView.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimerEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

#include "browser/builder/ThumbUpdate.h"
#include "browser/tabstops/TabstopNavigator.h"
#include "browser/thumbs/FocusFrame.h"
#include "browser/thumbs/ThumbsBrowser.h"
#include "browser/thumbs/ThumbsIds.h"
#include "core/settings/AppSettings.h"

// Only the left and right buttons and Shift and Control are mapped, so the middle button and Alt
// are dropped. For example, a left press with Control gives MK_LBUTTON | MK_CONTROL.
unsigned KeyFlagsOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    unsigned flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

namespace {

// Move wins when both bits are set: DROPEFFECT_COPY | DROPEFFECT_MOVE gives Qt::MoveAction.
int DropEffectToAction(int effect) {
    if (effect & DROPEFFECT_MOVE)
        return Qt::MoveAction;
    if (effect & DROPEFFECT_COPY)
        return Qt::CopyAction;
    return Qt::IgnoreAction;
}

}  // namespace

CThumbsView::CThumbsView(QWidget* parent) : QAbstractScrollArea(parent), m_port(platform::CommandPort::Create(this)) {
    // The painting fills every pixel itself: no background erase.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setAcceptDrops(true);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    // The timer drives the browser's OnTimerTick and the flush of pending repaints.
    m_nTimer = startTimer(kTimerPeriodMs);
    RegisterCommands();
    CTabstopNavigator::Register(this, kTabstopOrderThumbsView);
}

// Unlinking stops the browser from calling back into a destroyed view, and closing the port stops
// posted commands from reaching it.
CThumbsView::~CThumbsView() {
    if (m_pBrowser != nullptr)
        m_pBrowser->UnlinkView(this);
    m_port->Close();
    if (m_nTimer != 0)
        killTimer(m_nTimer);
}

// The old browser is unlinked only when it differs from the new one. Passing the same browser
// again links it again.
void CThumbsView::SetBrowser(CThumbsBrowser* browser) {
    if (m_pBrowser != nullptr && m_pBrowser != browser)
        m_pBrowser->UnlinkView(this);
    m_pBrowser = browser;
    if (browser != nullptr)
        browser->LinkView(this, m_port);
}

// Forgets the browser only when it is the one linked, without calling back into it. The repaint
// then shows the background alone.
void CThumbsView::DetachBrowser(CThumbsBrowser* browser) {
    if (m_pBrowser == browser)
        m_pBrowser = nullptr;
    viewport()->update();
}

void CThumbsView::OnInitialUpdate() {
    if (m_pBrowser == nullptr)
        return;
    m_pBrowser->LinkView(this, m_port);
    m_pBrowser->Refresh();
    RecalcScrollSizes();
}

void CThumbsView::DestroyWindow() {
    // The browser may go before the deferred deletion: forget it now.
    if (m_pBrowser != nullptr)
        m_pBrowser->UnlinkView(this);
    m_pBrowser = nullptr;
    m_port->Close();
    m_bCloseRequested = true;
    hide();
    // While a browser handler runs on this view, deletion waits for EndBusy.
    if (m_nBusy == 0)
        deleteLater();
}

// Pairs with the increment in the mouse handlers. The last handler to finish performs a close that
// was requested meanwhile.
void CThumbsView::EndBusy() {
    if (--m_nBusy == 0 && m_bCloseRequested)
        deleteLater();
}

// The range is the content size less the viewport size, never below 0. With content 1000 high and
// a viewport 400 high, the vertical range is 0 to 600, the page step is 400, and a line step is
// one cell height.
void CThumbsView::RecalcScrollSizes() {
    if (m_pBrowser == nullptr)
        return;
    const QSize total = m_pBrowser->GetContentSize(this);
    const QSize client = ClientSize();
    const QSize line = m_pBrowser->GetCellSize();
    horizontalScrollBar()->setRange(0, std::max(0, total.width() - client.width()));
    horizontalScrollBar()->setPageStep(std::max(1, client.width()));
    horizontalScrollBar()->setSingleStep(std::max(1, line.width()));
    verticalScrollBar()->setRange(0, std::max(0, total.height() - client.height()));
    verticalScrollBar()->setPageStep(std::max(1, client.height()));
    verticalScrollBar()->setSingleStep(std::max(1, line.height()));
}

void CThumbsView::RecalcLayout() {
    if (m_pBrowser == nullptr)
        return;
    RecalcScrollSizes();
    Invalidate(QRect(), false);
}

QSize CThumbsView::ClientSize() const { return viewport()->size(); }

QPoint CThumbsView::ScrollPosition() const { return {horizontalScrollBar()->value(), verticalScrollBar()->value()}; }

void CThumbsView::ScrollToPosition(QPoint position) {
    horizontalScrollBar()->setValue(position.x());
    verticalScrollBar()->setValue(position.y());
}

bool CThumbsView::VerticalRangeEmpty() const {
    return verticalScrollBar()->minimum() == verticalScrollBar()->maximum();
}

bool CThumbsView::HorizontalRangeEmpty() const {
    return horizontalScrollBar()->minimum() == horizontalScrollBar()->maximum();
}

// An empty rect means the whole client area. The area is clipped to the client and recorded in
// m_pending for UpdateWindow. The second parameter is ignored.
void CThumbsView::Invalidate(const QRect& rect, bool) {
    const QRect client(QPoint(0, 0), ClientSize());
    const QRect area = rect.isEmpty() ? client : rect.intersected(client);
    if (area.isEmpty())
        return;
    m_pending += area;
    viewport()->update(area);
}

// Repaints everything invalidated so far synchronously and clears the record, so a second call
// does nothing.
void CThumbsView::UpdateWindow() {
    if (m_pending.isEmpty())
        return;
    const QRegion region = m_pending;
    m_pending = QRegion();
    viewport()->repaint(region);
}

QColor CThumbsView::BackgroundColor() { return BrowserColor(g_BrowserColors.crBackground.load()); }

void CThumbsView::FillBackground(QPainter& painter, const QRect& rect) const {
    painter.fillRect(rect.adjusted(-2, -2, 2, 2), BackgroundColor());
}

void CThumbsView::paintEvent(QPaintEvent* event) {
    // The window's backing store is the memory bitmap: the painting goes
    // there and reaches the screen whole, so the grid never flickers.
    const QRect area = event->rect();  // client coordinates
    // The painted region is removed from the pending record, so UpdateWindow does not paint it
    // twice.
    m_pending -= event->region();
    {
        QPainter painter(viewport());
        painter.setClipRegion(event->region());
        FillBackground(painter, area);
        if (m_pBrowser != nullptr) {
            // The painter keeps client coordinates: far into a long list the
            // content coordinates leave the range of Qt's text layout.
            painter.save();
            painter.setPen(QPen(BrowserColor(g_BrowserColors.crSelectedBorder.load()), 1));
            painter.setBrush(BackgroundColor());
            // The browser receives the exposed area in content coordinates, while the painter
            // stays in client coordinates.
            m_pBrowser->OnDraw(this, m_surface, painter, area.translated(ScrollPosition()));
            painter.restore();
            if (m_pBrowser->RubberBandShown()) {
                painter.setPen(QPen(Qt::black, 1));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(m_pBrowser->RubberBandRect());
            }
        }
        if (hasFocus()) {
            // The frame keeps to the band along the edges, the part that the
            // focus coming and going repaints, so none of it is left behind
            // over the thumbnails when the focus goes.
            painter.setClipRegion(FocusFrameRegion(), Qt::IntersectClip);
            DrawFocusFrame(painter, area);
        }
    }
    // Counts every paint event handled.
    ++m_nPaints;
}

void CThumbsView::DrawFocusFrame(QPainter& painter, const QRect& area) const {
    // Shown once the keyboard has moved the focus in this window (Tab), as
    // the style shows its own focus frames.
    if (!window()->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    DrawDottedFocusFrame(painter, viewport()->rect().adjusted(1, 1, -1, -1), area);
}

// A band 4 pixels wide inside the viewport's edges. A 200 by 100 viewport gives its outline minus
// the inner 192 by 92 rect.
QRegion CThumbsView::FocusFrameRegion() const {
    const QRect all = viewport()->rect();
    return QRegion(all) - QRegion(all.adjusted(4, 4, -4, -4));
}

void CThumbsView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update(FocusFrameRegion());
}

void CThumbsView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update(FocusFrameRegion());
}

void CThumbsView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A zero-sized view has no layout to compute.
    if (m_pBrowser == nullptr || width() == 0 || height() == 0)
        return;
    RecalcLayout();
}

void CThumbsView::scrollContentsBy(int dx, int dy) {
    // The painted pixels move; only the uncovered strip is painted anew.
    m_pending.translate(dx, dy);
    viewport()->scroll(dx, dy);
    // The focus frame stays at the edges: what moved of it is painted anew.
    if (hasFocus())
        viewport()->update(FocusFrameRegion());
}

void CThumbsView::wheelEvent(QWheelEvent* event) {
    // Without a vertical range (the basket's single row) the wheel turns
    // the horizontal bar, a line of cells per notch, at most a page.
    const bool vertical = std::abs(event->angleDelta().y()) >= std::abs(event->angleDelta().x());
    QScrollBar* across = horizontalScrollBar();
    if (vertical && VerticalRangeEmpty() && across->maximum() > across->minimum()) {
        // The scroll bar handles the wheel event itself, with its own line step and page limits.
        QCoreApplication::sendEvent(across, event);
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void CThumbsView::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const unsigned flags = KeyFlagsOf(event->buttons(), event->modifiers());
    // The focus is taken before the browser handles the press.
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        // Marks the view busy, so a DestroyWindow called from the browser's handler waits for
        // EndBusy.
        ++m_nBusy;
        if (m_pBrowser != nullptr)
            m_pBrowser->OnLButtonDown(this, m_surface, flags, point);
        EndBusy();
    } else if (event->button() == Qt::RightButton) {
        m_ptRButton = point;
        if (m_pBrowser != nullptr)
            m_pBrowser->OnContextMenu(this, m_surface, flags, point);
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void CThumbsView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        ++m_nBusy;
        if (m_pBrowser != nullptr)
            m_pBrowser->OnLButtonUp(this, m_surface, KeyFlagsOf(event->buttons(), event->modifiers()),
                                    event->position().toPoint());
        EndBusy();
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

// A double click is passed on only when it lands on an item, and the base class never sees it.
void CThumbsView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton && m_pBrowser != nullptr && !m_pBrowser->GetItemPathAt(this, point).isEmpty())
        m_pBrowser->OnItemDblClick(this, m_surface, KeyFlagsOf(event->buttons(), event->modifiers()), point);
}

void CThumbsView::mouseMoveEvent(QMouseEvent* event) {
    if (m_pBrowser != nullptr)
        m_pBrowser->OnMouseMove(this, m_surface, KeyFlagsOf(event->buttons(), event->modifiers()),
                                event->position().toPoint());
    QAbstractScrollArea::mouseMoveEvent(event);
}

bool CThumbsView::event(QEvent* event) {
    // The view's own clipboard keys win over the window's shortcuts.
    if (event->type() == QEvent::ShortcutOverride && ClipboardCommandOf(*static_cast<QKeyEvent*>(event)) != 0) {
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

// Clipboard keys run their commands first. Keys the browser's OnKeyDown does not take go to the
// base class, which scrolls.
void CThumbsView::keyPressEvent(QKeyEvent* event) {
    if (const int command = ClipboardCommandOf(*event); command != 0) {
        RunCommand(command);
        return;
    }
    if (m_pBrowser != nullptr && m_pBrowser->OnKeyDown(event->key(), KeyFlagsOf(Qt::NoButton, event->modifiers())))
        return;
    QAbstractScrollArea::keyPressEvent(event);
}

void CThumbsView::timerEvent(QTimerEvent* event) {
    // Every timer id is passed on, and pending repaints are flushed on each tick.
    if (m_pBrowser != nullptr)
        m_pBrowser->OnTimerTick(event->timerId());
    UpdateWindow();
}

void CThumbsView::OnPostedCommand(const platform::Command& command) {
    // Only a thumbnail update with lParam 0, for the browser now linked (matching Tag), repaints
    // the view. Updates for any other browser are dropped.
    if (command.id != WM_THUMBS_UPDATED || command.lParam != 0)
        return;
    if (m_pBrowser == nullptr || command.wParam != m_pBrowser->Tag())
        return;
    m_pBrowser->ThumbUpdateDelivered();
    Invalidate(QRect(), false);
}

// Wraps each line greedily at spaces to maxWidth pixels. A word too wide even on its own is cut
// into the longest prefixes that fit, one character at the least. If five characters fit,
// "abcdefghijkl" becomes "abcde", "fghij" and "kl".
QString CThumbsView::WrapToolTipText(const QString& text, const QFont& font, int maxWidth) {
    const QFontMetrics metrics(font);
    QStringList out;
    for (const QString& line : text.split(u'\n')) {
        QString current;
        for (const QString& word : line.split(u' ')) {
            const QString candidate = current.isEmpty() ? word : current + u' ' + word;
            if (!current.isEmpty() && metrics.horizontalAdvance(candidate) > maxWidth) {
                out.append(current);
                current = word;
            } else {
                current = candidate;
            }
            // A single word wider than the limit is broken where it must be.
            while (metrics.horizontalAdvance(current) > maxWidth && current.size() > 1) {
                qsizetype fit = current.size() - 1;
                while (fit > 1 && metrics.horizontalAdvance(current.left(fit)) > maxWidth)
                    --fit;
                out.append(current.left(fit));
                current = current.mid(fit);
            }
        }
        out.append(current);
    }
    return out.join(u'\n');
}

// The browser's hit test index is checked against the item count. The item rect is moved from
// content to client coordinates, so Qt hides the tip once the pointer leaves the item.
QString CThumbsView::ToolTipTextAt(QPoint clientPoint, QRect* itemRect) {
    if (m_pBrowser == nullptr)
        return {};
    const int index = m_pBrowser->HitTest(this, clientPoint);
    if (index < 0 || index >= m_pBrowser->GetItemCount())
        return {};
    if (itemRect != nullptr)
        *itemRect = m_pBrowser->GetItemRect(this, index).translated(-ScrollPosition());
    return ShownToolTipText(m_pBrowser->GetItemToolTip(index), kToolTipMaxChars, kToolTipWrapWidth);
}

// The text is cut to maxChars before wrapping, so the wrap never sees the removed tail.
QString CThumbsView::ShownToolTipText(const QString& text, int maxChars, int maxWidth) {
    return WrapToolTipText(text.left(maxChars), QToolTip::font(), maxWidth);
}

// Tooltip events arrive at the viewport. They are always consumed here, and an empty text hides
// any tip shown.
bool CThumbsView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QRect itemRect;
        const QString text = ToolTipTextAt(help->pos(), &itemRect);
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport(), itemRect);
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void CThumbsView::dragEnterEvent(QDragEnterEvent* event) {
    const int effect = m_pBrowser != nullptr ? m_pBrowser->OnDragEnter(event->mimeData(),
                                                                       KeyFlagsOf(event->buttons(), event->modifiers()),
                                                                       event->position().toPoint())
                                             : DROPEFFECT_NONE;
    if (effect == DROPEFFECT_NONE) {
        event->ignore();
        return;
    }
    // The browser decides only whether to accept. The action is chosen in dragMoveEvent.
    event->acceptProposedAction();
}

void CThumbsView::dragMoveEvent(QDragMoveEvent* event) {
    // A drag of this view's own items reorders them; any other is a drop of files.
    int effect = DROPEFFECT_NONE;
    if (m_pBrowser != nullptr) {
        // Set anew on every move, because OnDragOver and the gap feedback depend on it.
        m_pBrowser->m_bInternalDrag = IsOwnDrag(*event) ? 1 : 0;
        effect = m_pBrowser->OnDragOver(event->mimeData(), KeyFlagsOf(event->buttons(), event->modifiers()),
                                        event->position().toPoint());
        // The insertion gap follows the pointer only where the items can
        // be dropped.
        if (m_pBrowser->m_bInternalDrag && effect != DROPEFFECT_NONE)
            m_pBrowser->UpdateDragFeedback(this, event->position().toPoint());
        else if (m_pBrowser->m_bInternalDrag)
            m_pBrowser->EndDragFeedback(this);
    }
    const int action = DropEffectToAction(effect);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(static_cast<Qt::DropAction>(action));
    event->accept();
}

void CThumbsView::dragLeaveEvent(QDragLeaveEvent* event) {
    if (m_pBrowser != nullptr) {
        // The insertion gap closes when the pointer leaves the view during a drag.
        m_pBrowser->EndDragFeedback(this);
        m_pBrowser->OnDragLeave();
    }
    event->accept();
}

void CThumbsView::dropEvent(QDropEvent* event) {
    if (m_pBrowser != nullptr) {
        const int effect = event->dropAction() == Qt::MoveAction   ? DROPEFFECT_MOVE
                           : event->dropAction() == Qt::CopyAction ? DROPEFFECT_COPY
                                                                   : DROPEFFECT_NONE;
        // OnDrop uses this flag to choose between reordering the items and copying or moving
        // files.
        m_pBrowser->m_bInternalDrag = IsOwnDrag(*event) ? 1 : 0;
        m_pBrowser->OnDrop(event->mimeData(), effect, event->position().toPoint());
    }
    // The browser has carried the file operation out itself: the source
    // must not delete anything.
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}

// Sort commands are enabled only with more than one item, and Select All with at least one. The
// reserved and next-pane ids have handlers that do nothing.
void CThumbsView::RegisterCommands() {
    OnCommand(ID_BROWSER_REFRESH, [this] {
        if (m_pBrowser != nullptr)
            m_pBrowser->Refresh();
    });
    OnUpdate(ID_BROWSER_REFRESH, [](platform::CCmdUI& ui) { ui.Enable(true); });
    for (const SortCommand& sort : kSortCommands) {
        OnCommand(sort.id, [this, type = sort.type] {
            if (m_pBrowser != nullptr)
                m_pBrowser->SetSortOrder(type);
        });
        OnUpdate(sort.id, [this](platform::CCmdUI& ui) { ui.Enable(m_pBrowser && m_pBrowser->GetItemCount() > 1); });
    }
    OnCommand(ID_BROWSER_SELECTALL, [this] {
        if (m_pBrowser != nullptr)
            m_pBrowser->SelectAll(this, m_surface);
    });
    OnUpdate(ID_BROWSER_SELECTALL,
             [this](platform::CCmdUI& ui) { ui.Enable(m_pBrowser && m_pBrowser->GetItemCount() > 0); });
    OnCommand(ID_BROWSER_COPY, [this] {
        if (m_pBrowser != nullptr)
            m_pBrowser->CopyToClipboard();
    });
    OnUpdate(ID_BROWSER_COPY, [](platform::CCmdUI& ui) { ui.Enable(true); });
    OnCommand(ID_BROWSER_PASTE, [this] {
        if (m_pBrowser != nullptr)
            m_pBrowser->PasteFromClipboard();
    });
    OnUpdate(ID_BROWSER_PASTE, [this](platform::CCmdUI& ui) { ui.Enable(m_pBrowser && m_pBrowser->CanPaste()); });
    OnCommand(ID_BROWSER_CUT, [this] {
        if (m_pBrowser != nullptr)
            m_pBrowser->CutToClipboard();
    });
    OnUpdate(ID_BROWSER_CUT, [this](platform::CCmdUI& ui) {
        int first = 0, last = -1;
        // The comma operator runs GetSelectionRange for its out values, then enables Cut only when
        // last is 0 or more.
        ui.Enable(m_pBrowser && (m_pBrowser->GetSelectionRange(first, last), last >= 0));
    });
    // The frame's Edit accelerators reach the view under the standard ids.
    OnCommand(ID_EDIT_COPY, [this] { RunCommand(ID_BROWSER_COPY); });
    OnCommand(ID_EDIT_SELECT_ALL, [this] { RunCommand(ID_BROWSER_SELECTALL); });
    OnCommand(ID_BROWSER_PROPERTIES, [this] {
        if (m_pBrowser != nullptr)
            m_pBrowser->ShowImageInfo();
    });
    OnUpdate(ID_BROWSER_PROPERTIES, [](platform::CCmdUI& ui) { ui.Enable(true); });
    OnCommand(ID_BROWSER_RESERVED, [] {});
    OnCommand(ID_NEXT_PANE, [] {});
}

// Uses the platform's standard key sequences. 0 means the key is not a clipboard command.
int CThumbsView::ClipboardCommandOf(const QKeyEvent& event) {
    if (event.matches(QKeySequence::Copy))
        return ID_BROWSER_COPY;
    if (event.matches(QKeySequence::Cut))
        return ID_BROWSER_CUT;
    if (event.matches(QKeySequence::Paste))
        return ID_BROWSER_PASTE;
    if (event.matches(QKeySequence::SelectAll))
        return ID_BROWSER_SELECTALL;
    return 0;
}

// BeginDrag creates its QDrag on the viewport, so a drag that starts in this view reports the
// viewport as its source.
bool CThumbsView::IsOwnDrag(const QDropEvent& event) const {
    const QObject* source = event.source();
    return source != nullptr && (source == this || source == viewport());
}
