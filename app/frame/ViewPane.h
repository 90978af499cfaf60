#pragma once
// The upper pane of the main frame's splitter: the preview view, and the
// Browse window in its place while it is open.
//
// The window that takes the view's place covers the whole pane, and the view
// is hidden meanwhile, so nothing of it (its scroll bars included) shows or
// takes input; the view keeps its state (its scroll position among it) and
// comes back as it was. The pane itself stays in the splitter with the
// view's size hints, so its row keeps its size either way.

#include <QPointer>
#include <QWidget>

class ViewPane : public QWidget {
public:
    explicit ViewPane(QWidget* parent = nullptr);

    // The pane's view, a child of the pane; the focus given to the pane goes
    // to it.
    void SetView(QWidget* view);
    QWidget* View() const { return m_pView; }

    // `window`, a child of the pane, covers it in place of the view.
    void Cover(QWidget* window);
    // The view comes back; the covering window is left to its owner.
    void Uncover();
    QWidget* CoveringWindow() const { return m_pCover; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_pView;
    QPointer<QWidget> m_pCover;
};
