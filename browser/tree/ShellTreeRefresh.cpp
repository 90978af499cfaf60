// The shell folder tree: the two-second look at the selected folder, the
// refresh that merges changes of the file system, and the rebuild of the
// Libraries node.

#include "browser/libraries/Win7Library.h"
#include "browser/tree/ShellTree.h"
#include "platform/files/RegularFile.h"
#include "platform/shellns/MountTable.h"

namespace Attr = platform::shellns::Attr;
using platform::shellns::IdList;
using platform::shellns::ItemKind;
using platform::shellns::NameForm;
using platform::shellns::ShellFolder;

// Nothing is checked when there is no selection or when a library is selected.
void CShellTree::CheckSelectedFolder() {
    const std::optional<SelectedPath> selected = GetSelectedPath();
    if (!selected || selected->library)
        return;
    // A network folder is not looked at: a dead mount would hold the window.
    if (platform::shellns::IsOnNetworkFileSystem(selected->text))
        return;
    // A path ending in '/' counts as present without any look at the disk. An existing folder is
    // noted as seen for this selection.
    if (selected->text.endsWith(u'/') || platform::KindOfFile(selected->text) == platform::FileKind::Folder) {
        selectedFolderSeen_ = true;
        return;
    }
    // A folder not made yet keeps its item selected, and the folder monitor
    // lists it once it is made: the namespace holds the item all the same
    // (a new user's Desktop, the tree's top). A folder seen here since its
    // item was selected, or whose item the namespace no longer holds, has
    // vanished.
    const ShellTreeRecord& record = CurrentShellItem()->Record();
    // The item stays while its folder has never been seen since it was selected and the parent
    // still validates it. The root, having no relative id, validates the empty id.
    if (!selectedFolderSeen_ && record.parentFolder.GetAttributesOf(record.relative.value_or(IdList()), Attr::Validate))
        return;
    // Refresh drops the vanished item and reselects by the saved path (unless the tree is busy).
    // The current item is then cleared in either case.
    Refresh();
    setCurrentItem(nullptr);
}

void CShellTree::Refresh() {
    if (busy_)
        return;
    // The selection is read before refreshing because ValidateChildren may delete the selected
    // item. Afterwards it is found again by path or by library name.
    const std::optional<SelectedPath> selected = GetSelectedPath();
    if (ShellTreeItem* root = RootItem())
        RefreshItem(root, true, true);
    if (!selected)
        return;
    if (!selected->library) {
        SelectPath(selected->text);
        return;
    }
    // The library name is the first ';'-separated field of the text, and the owner then gets the
    // full text again.
    SelectLibraryByName(selected->text.section(u';', 0, 0));
    if (owner_ != nullptr)
        owner_->OnFolderSelected(MakeLocationText(kLocationLibrary, selected->text));
}

void CShellTree::RefreshItem(ShellTreeItem* item, bool filledOnly, bool sort) {
    // With filledOnly, items without the mark or without children are left alone, so only folders
    // already read get merged.
    if (filledOnly && (!item->HasChildrenMark() || item->childCount() == 0))
        return;
    if (const std::optional<ShellFolder> folder = FolderOf(item)) {
        MergeChildren(*folder, item);
        if (sort)
            SortChildren(item);
    }
    if (!item->HasChildrenMark())
        return;
    for (int i = 0; i < item->childCount(); ++i) {
        if (ShellTreeItem* child = ShellChild(item, i))
            RefreshItem(child, filledOnly, sort);
    }
}

void CShellTree::MergeChildren(const ShellFolder& folder, ShellTreeItem* item) {
    // Validation first drops stale, renamed and changed children. The enumeration then adds the
    // new ones and skips the survivors as duplicates.
    ValidateChildren(item);
    InsertChildren(folder, item);
}

void CShellTree::ClearChildren(ShellTreeItem* item) {
    const bool quiet = quietSelection_;
    quietSelection_ = true;
    qDeleteAll(item->takeChildren());
    quietSelection_ = quiet;
    item->setExpanded(false);
    // Resetting ExpandedOnce lets the next expansion read the children afresh.
    item->SetExpandedOnce(false);
}

void CShellTree::RemoveQuietly(ShellTreeItem* item) {
    const bool quiet = quietSelection_;
    quietSelection_ = true;
    delete item;
    quietSelection_ = quiet;
}

void CShellTree::ValidateChildren(ShellTreeItem* item) {
    if (!item->HasChildrenMark())
        return;
    // i advances only when a child is kept, because a deletion shifts the next child into slot i.
    for (int i = 0; i < item->childCount();) {
        ShellTreeItem* child = ShellChild(item, i);
        if (child == nullptr || !child->Record().relative) {
            delete item->child(i);
            continue;
        }
        const ShellTreeRecord& record = child->Record();
        const IdList& relative = *record.relative;
        const bool libraryItem = IsLibraryItem(child);
        const bool librariesFolder = IsLibrariesFolder(child);
        const QString name = record.parentFolder.GetDisplayNameOf(relative, NameForm::Normal).value_or(QString());
        const QString path = platform::shellns::PathFromIdList(record.absolute);
        // Network items are not validated, so that no refresh waits on the
        // network.
        const bool network = relative.Last().kind == ItemKind::NetworkMount ||
                             (!path.isEmpty() && platform::shellns::IsOnNetworkFileSystem(path));
        // A network child is asked with an empty mask, so it only has to resolve, not validate. A
        // failed query removes it.
        if (!record.parentFolder.GetAttributesOf(relative, network ? 0 : Attr::Validate)) {
            RemoveQuietly(child);
            continue;
        }
        const bool nameChanged = child->text(0) != name;
        const std::uint32_t attributes =
            record.parentFolder.GetAttributesOf(relative, Attr::HasSubfolder | Attr::Folder | Attr::Removable)
                .value_or(0);
        bool hasChildrenNow = attributes & Attr::HasSubfolder;
        // IsLibraryItem and IsLibrariesFolder are true only when library_ is set, so the service
        // exists for these calls.
        if (libraryItem)
            hasChildrenNow = library_->GetFolderCount(record.parentFolder, relative, record.absolute) > 0;
        else if (librariesFolder)
            hasChildrenNow = library_->HasLibraries();
        bool remove = nameChanged;
        // If subfolders are lost, the children are deleted and the mark is cleared. If subfolders
        // are gained, the mark is set and the item collapsed, so the next expansion reads them.
        if (child->HasChildrenMark()) {
            if (!hasChildrenNow) {
                ClearChildren(child);
                child->SetHasChildrenMark(false);
            } else if ((attributes & Attr::Removable) && !RemovableChildrenPresent(child)) {
                remove = true;
            }
        } else if (hasChildrenNow) {
            child->SetHasChildrenMark(true);
            child->setExpanded(false);
            child->SetExpandedOnce(false);
        }
        if (remove) {
            // A renamed child comes back under its new name through the
            // enumeration that follows.
            RemoveQuietly(child);
            continue;
        }
        ++i;
    }
}

bool CShellTree::RemovableChildrenPresent(const ShellTreeItem* item) const {
    // Gives false at the first child whose file-system path is missing. Children without a path
    // are ignored, and an item with no children gives true.
    for (int i = 0; i < item->childCount(); ++i) {
        const QString path = GetItemPath(ShellChild(item, i));
        if (!path.isEmpty() && platform::KindOfFile(path) == platform::FileKind::Missing)
            return false;
    }
    return true;
}

void CShellTree::RebuildLibraries() {
    if (busy_ || RootItem() == nullptr || library_ == nullptr)
        return;
    ShellTreeItem* node = FindLibrariesItem();
    if (node == nullptr)
        return;
    // The node's mark follows the service: with no libraries its children are cleared, and when
    // libraries appear it is set to be read again on expansion.
    if (!library_->HasLibraries()) {
        ClearChildren(node);
        node->SetHasChildrenMark(false);
    } else if (!node->HasChildrenMark()) {
        node->SetHasChildrenMark(true);
        node->setExpanded(false);
        node->SetExpandedOnce(false);
    }
    RefreshItem(node, true, true);
    const ShellTreeItem* selected = CurrentShellItem();
    for (int i = 0; i < node->childCount(); ++i) {
        ShellTreeItem* library = ShellChild(node, i);
        if (library == nullptr)
            continue;
        RefreshItem(library, true, true);
        const ShellTreeRecord& record = library->Record();
        if (record.relative && library_->GetFolderCount(record.parentFolder, *record.relative, record.absolute) > 0)
            library->SetHasChildrenMark(true);
        // When the selection is this library or one of its direct folders, it is reported again
        // after the rebuild.
        if (library == selected)
            ReportSelection();
        for (int j = 0; j < library->childCount(); ++j) {
            if (library->child(j) == selected)
                ReportSelection();
        }
    }
}
