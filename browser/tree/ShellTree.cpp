/*
 * Builds and runs a Qt tree of shell-namespace folders, read lazily from the Desktop down. The
 * constructor sets up one auto-sized column, single selection, renaming by F2 or a click on the
 * current item, a command port and a two-second timer. It also registers as a listener when a
 * library service exists. Each item holds a record of its parent folder, its id relative to that
 * folder (none for the Desktop root) and its absolute id. Children are read on an item's first
 * expansion through InsertChildren, then sorted. Renames and library changes reach the tree later
 * through the event loop: the delegate queues OnEndLabelEdit, and OnLibrariesChanged posts
 * WM_UPDATELIBRARIES, which OnPostedCommand turns into RebuildLibraries.
 */
#include "browser/tree/ShellTree.h"
#include "browser/tabstops/TabstopNavigator.h"

#include "browser/libraries/Win7Library.h"
#include "platform/shellns/ShellIcons.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace Attr = platform::shellns::Attr;
using platform::shellns::IdList;
using platform::shellns::NameForm;
using platform::shellns::ShellFolder;

// Ends an in-place edit: the model keeps the old label, the tree renames and
// rebuilds the items itself once the editor has closed.
class ShellTreeRenameDelegate : public QStyledItemDelegate {
public:
    explicit ShellTreeRenameDelegate(CShellTree* tree) : QStyledItemDelegate(tree), tree_(tree) {}

    // Writes nothing to the model, so the label keeps its old text until OnEndLabelEdit acts. An
    // editor that is not a QLineEdit ends the edit with no rename.
    void setModelData(QWidget* editor, QAbstractItemModel* /*model*/, const QModelIndex& index) const override {
        const auto* line = qobject_cast<QLineEdit*>(editor);
        if (line == nullptr)
            return;
        // A persistent index follows the item if rows move, and it turns invalid if the item is
        // deleted before the queued call runs (by a refresh, for instance). The call then does
        // nothing.
        const QPersistentModelIndex edited(index);
        const QString text = line->text();
        // Queued so that OnEndLabelEdit, which may rename and rebuild items, runs on a later pass
        // of the event loop, after the view has finished closing the editor.
        QMetaObject::invokeMethod(
            tree_,
            [tree = tree_, edited, text] {
                if (!edited.isValid())
                    return;
                auto* item = dynamic_cast<ShellTreeItem*>(tree->itemFromIndex(edited));
                if (item != nullptr)
                    tree->OnEndLabelEdit(item, text);
            },
            Qt::QueuedConnection);
    }

private:
    CShellTree* tree_;
};

// GetWin7Library may give null. Every later use of library_ checks it directly or goes through
// IsLibraryItem or IsLibrariesFolder, which check it.
CShellTree::CShellTree(QWidget* parent) : QTreeWidget(parent), library_(GetWin7Library()) {
    setObjectName(QStringLiteral("ShellTree"));
    setHeaderHidden(true);
    setColumnCount(1);
    // Every name is read whole: the column is as wide as the widest name
    // shown and the tree scrolls sideways when that is wider than the pane.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // These triggers only ask for an edit. The overridden edit() still refuses it unless the item
    // is current and OnBeginLabelEdit allows it.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // The tree takes no drops and starts no drags.
    setDragEnabled(false);
    setAcceptDrops(false);
    setItemDelegate(new ShellTreeRenameDelegate(this));
    port_ = platform::CommandPort::Create(this);
    // Tab goes on to the basket's and the browser's views.
    CTabstopNavigator::Register(this, kTabstopOrderShellTree);

    connect(this, &QTreeWidget::itemExpanded, this, &CShellTree::OnItemExpanded);
    connect(this, &QTreeWidget::currentItemChanged, this, [this] {
        // The timer has not yet found the new selection on disk, so CheckSelectedFolder starts
        // again from "not seen" for it.
        selectedFolderSeen_ = false;
        OnSelChanged();
    });
    timer_.setInterval(kTimerMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // A hidden tree skips the check, so no file-system look runs while the pane is not shown.
        if (isVisible())
            CheckSelectedFolder();
    });
    timer_.start();
    if (library_ != nullptr)
        library_->AddListener(this);
}

CShellTree::~CShellTree() {
    // The watcher thread calls listeners under the service's mutex: once
    // RemoveListener returns it will not call this tree again.
    if (library_ != nullptr)
        library_->RemoveListener(this);
    // The port is closed only after the listener is removed, so OnLibrariesChanged can no longer
    // post to it.
    port_->Close();
    timer_.stop();
    // The items go before the members they may use.
    quietSelection_ = true;
    clear();
}

ShellTreeItem* CShellTree::RootItem() const {
    return topLevelItemCount() > 0 ? dynamic_cast<ShellTreeItem*>(topLevelItem(0)) : nullptr;
}

ShellTreeItem* CShellTree::CurrentShellItem() const { return dynamic_cast<ShellTreeItem*>(currentItem()); }

ShellTreeItem* CShellTree::ShellChild(const QTreeWidgetItem* parent, int index) {
    return dynamic_cast<ShellTreeItem*>(parent->child(index));
}

ShellTreeItem* CShellTree::ShellParent(const QTreeWidgetItem* item) {
    return dynamic_cast<ShellTreeItem*>(item->parent());
}

QIcon CShellTree::ItemIcon(const IdList& absolute) {
    const int closed = platform::shellns::IconIndexOf(absolute, false);
    const int open = platform::shellns::IconIndexOf(absolute, true);
    // One cache entry per pair of icon indexes: closed 3 and open 5 give the key 3 * 64 + 5 = 197.
    const int key = closed * 64 + open;
    auto found = icons_.find(key);
    if (found != icons_.end())
        return found->second;
    QIcon icon = platform::shellns::SystemIcon(closed);
    // When the open icon differs, its pixmaps are added in Selected mode. The selected item then
    // shows the open icon, and the others show the closed one.
    if (open != closed) {
        const QIcon opened = platform::shellns::SystemIcon(open);
        for (const QSize& size : opened.availableSizes())
            icon.addPixmap(opened.pixmap(size), QIcon::Selected);
    }
    return icons_.emplace(key, icon).first->second;
}

ShellTreeItem* CShellTree::MakeItem(const ShellFolder& folder, const IdList& child, const QString& name) {
    // The absolute id is the parent folder's absolute id with the child's relative id appended.
    // The record keeps all three for rebinding, comparing and building paths.
    auto* item = new ShellTreeItem({folder, child, folder.AbsoluteId().Combined(child)});
    item->setText(0, name);
    item->setIcon(0, ItemIcon(item->Record().absolute));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
    return item;
}

void CShellTree::InitRoot() {
    const ShellFolder desktop;
    const std::optional<QString> name = desktop.GetDisplayNameOf(IdList(), NameForm::Normal);
    if (!name)
        return;
    quietSelection_ = true;
    clear();
    quietSelection_ = false;
    // The root has no relative id, so FolderOf gives the Desktop folder itself rather than binding
    // to a child.
    auto* root = new ShellTreeItem({desktop, std::nullopt, IdList()});
    root->setText(0, *name);
    root->setIcon(0, ItemIcon(IdList()));
    root->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
    root->SetHasChildrenMark(true);
    addTopLevelItem(root);
    // Expanding reads the Desktop's children at once, so the top level is filled as soon as the
    // tree first shows.
    ExpandItem(root);
}

std::optional<ShellFolder> CShellTree::FolderOf(const ShellTreeItem* item) const {
    const ShellTreeRecord& record = item->Record();
    // Only the root lacks a relative id. For any other item the result is empty when its parent
    // cannot bind to it.
    if (!record.relative)
        return record.parentFolder;
    return record.parentFolder.BindToObject(*record.relative);
}

void CShellTree::OnItemExpanded(QTreeWidgetItem* item) {
    auto* shellItem = dynamic_cast<ShellTreeItem*>(item);
    // ExpandedOnce keeps the children from being read again on each expansion. ClearChildren
    // resets it so that the next expansion reads them afresh.
    if (shellItem == nullptr || shellItem->ExpandedOnce())
        return;
    shellItem->SetExpandedOnce(true);
    if (const std::optional<ShellFolder> folder = FolderOf(shellItem))
        FillChildren(*folder, shellItem);
    SortChildren(shellItem);
}

void CShellTree::ExpandItem(ShellTreeItem* item) {
    if (item == nullptr)
        return;
    // Fills before setExpanded. That call's itemExpanded signal reaches OnItemExpanded again,
    // which then finds ExpandedOnce already set and returns.
    OnItemExpanded(item);
    item->setExpanded(true);
}

bool CShellTree::IsItemShown(const ShellFolder& folder, const IdList& child, bool belowComputer) const {
    // The namespace has no Recycle Bin, Control Panel, Printers or Internet
    // folder to hide, and it lists no hidden folders; below Computer only
    // storage (the volumes) is shown.
    if (!belowComputer)
        return true;
    const std::optional<std::uint32_t> attributes = folder.GetAttributesOf(child, Attr::Storage);
    return attributes && (*attributes & Attr::Storage);
}

bool CShellTree::IsDuplicateChild(const ShellTreeItem* parent, const IdList& absolute) const {
    for (int i = 0; i < parent->childCount(); ++i) {
        const ShellTreeItem* child = ShellChild(parent, i);
        if (child != nullptr && platform::shellns::IsEqualIdList(child->Record().absolute, absolute))
            return true;
    }
    return false;
}

void CShellTree::InsertChildren(const ShellFolder& folder, ShellTreeItem* item) {
    const bool belowComputer =
        platform::shellns::IsEqualIdList(folder.AbsoluteId(), platform::shellns::ComputerIdList());
    const std::optional<std::vector<IdList>> children = folder.EnumObjects();
    // A folder that cannot be enumerated loses its has-children mark, but the children it already
    // has are kept.
    if (!children) {
        item->SetHasChildrenMark(false);
        return;
    }
    for (const IdList& child : *children) {
        // Attributes that cannot be read count as 0, so such a child is skipped as not a folder.
        const std::uint32_t attributes = folder.GetAttributesOf(child, Attr::Folder | Attr::HasSubfolder).value_or(0);
        // The namespace lists folders only, never files the shell could open
        // as folders (archives).
        if (!(attributes & Attr::Folder))
            continue;
        const IdList absolute = folder.AbsoluteId().Combined(child);
        // A child the item already has is not added again: filling and
        // merging add only what is new.
        if (!IsItemShown(folder, child, belowComputer) || IsDuplicateChild(item, absolute))
            continue;
        const std::optional<QString> name = folder.GetDisplayNameOf(child, NameForm::Normal);
        if (!name)
            return;  // the filling stops at a name that cannot be read
        ShellTreeItem* added = MakeItem(folder, child, *name);
        bool hasChildren = attributes & Attr::HasSubfolder;
        // The Libraries folder shows an expansion mark only if the library service also reports
        // libraries.
        if (library_ != nullptr && library_->IsLibrariesFolder(folder, child))
            hasChildren = hasChildren && library_->HasLibraries();
        added->SetHasChildrenMark(hasChildren);
        item->addChild(added);
    }
}

void CShellTree::FillChildren(const ShellFolder& folder, ShellTreeItem* item) { InsertChildren(folder, item); }

bool CShellTree::IsLibraryItem(const ShellTreeItem* item) const {
    const ShellTreeRecord& record = item->Record();
    return library_ != nullptr && record.relative && library_->IsLibraryItem(record.parentFolder, *record.relative);
}

bool CShellTree::IsLibrariesFolder(const ShellTreeItem* item) const {
    const ShellTreeRecord& record = item->Record();
    return library_ != nullptr && record.relative && library_->IsLibrariesFolder(record.parentFolder, *record.relative);
}

void CShellTree::SortChildren(ShellTreeItem* item) {
    setUpdatesEnabled(false);
    bool sort = true;
    if (IsLibraryItem(item)) {
        // The folders of a library keep the library's order.
        const QStringList parts = CWin7Library::SplitLocationText(GetItemLocationText(item));
        // With no entries the children are left unsorted, in the order they were added.
        sort = !parts.isEmpty();
        for (int i = 0; i < item->childCount(); ++i) {
            ShellTreeItem* child = ShellChild(item, i);
            if (child == nullptr)
                continue;
            const qsizetype at = parts.indexOf(platform::shellns::ParsingNameOf(child->Record().absolute), 2);
            // A folder not found in the text gets INT32_MAX, the largest possible order.
            child->SetLibraryOrder(at < 0 ? std::optional<int>(INT32_MAX) : std::optional<int>(int(at)));
        }
    }
    if (sort)
        item->sortChildren(0, Qt::AscendingOrder);
    setUpdatesEnabled(true);
    viewport()->update();
}

QString CShellTree::GetItemPath(const ShellTreeItem* item) const {
    if (item == nullptr)
        return {};
    const ShellTreeRecord& record = item->Record();
    if (record.relative) {
        const std::optional<std::uint32_t> attributes =
            record.parentFolder.GetAttributesOf(*record.relative, Attr::FileSystem);
        // A child outside the file system, or one its parent cannot bind to, has no path. This
        // covers virtual items and libraries.
        if (!attributes || !(*attributes & Attr::FileSystem) || !record.parentFolder.BindToObject(*record.relative))
            return {};
    }
    return platform::shellns::PathFromIdList(record.absolute);
}

bool CShellTree::OnItemContextMenu(QWidget* /*parent*/, ShellTreeItem* /*item*/, const QPoint& /*screenPoint*/) {
    return false;
}

void CShellTree::contextMenuEvent(QContextMenuEvent* event) {
    auto* item = dynamic_cast<ShellTreeItem*>(itemAt(event->pos()));
    // The event is accepted even over empty space, so it does not go on to the parent widget.
    event->accept();
    if (item == nullptr)
        return;
    if (!GetItemPath(item).isEmpty() || IsLibrariesFolder(item) || IsLibraryItem(item))
        OnItemContextMenu(parentWidget(), item, event->globalPos());
}

void CShellTree::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        DeleteSelected();
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

bool CShellTree::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // The user triggers are checked, and so is a plain edit(index) call, since that passes
    // AllEditTriggers. Any other trigger goes straight to the base class.
    if (trigger == QAbstractItemView::EditKeyPressed || trigger == QAbstractItemView::SelectedClicked ||
        trigger == QAbstractItemView::AllEditTriggers) {
        const auto* item = dynamic_cast<ShellTreeItem*>(itemFromIndex(index));
        if (item == nullptr || item != CurrentShellItem() || !OnBeginLabelEdit(item))
            return false;
    }
    return QTreeWidget::edit(index, trigger, event);
}

void CShellTree::OnPostedCommand(const platform::Command& command) {
    if (command.id == WM_UPDATELIBRARIES)
        RebuildLibraries();
}

// Called by the library watcher thread. Posting moves the rebuild onto the tree's own thread
// through its port.
void CShellTree::OnLibrariesChanged() { port_->Post(WM_UPDATELIBRARIES); }
