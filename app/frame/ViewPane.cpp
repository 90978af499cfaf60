#include "app/frame/ViewPane.h"

ViewPane::ViewPane(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("ViewPane")); }

void ViewPane::SetView(QWidget* view) {
    m_pView = view;
    if (view == nullptr)
        return;
    view->setGeometry(rect());
    setFocusProxy(view);
    updateGeometry();
}

void ViewPane::Cover(QWidget* window) {
    if (window == nullptr || window->parentWidget() != this)
        return;
    m_pCover = window;
    window->setGeometry(rect());
    window->show();
    window->raise();
    // Hidden, the view is neither painted nor given input.
    if (m_pView)
        m_pView->hide();
}

void ViewPane::Uncover() {
    m_pCover = nullptr;
    if (m_pView) {
        m_pView->setGeometry(rect());
        m_pView->show();
    }
}

QSize ViewPane::sizeHint() const { return m_pView ? m_pView->sizeHint() : QWidget::sizeHint(); }

QSize ViewPane::minimumSizeHint() const { return m_pView ? m_pView->minimumSizeHint() : QWidget::minimumSizeHint(); }

void ViewPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The view follows the pane while it is hidden too, so it comes back at
    // the pane's size.
    if (m_pView)
        m_pView->setGeometry(rect());
    if (m_pCover)
        m_pCover->setGeometry(rect());
}
