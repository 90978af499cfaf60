// CThumbsBrowser: listing a folder, a library or a list of files, sorting,
// and the item information the listings and the view need.
#include <QSet>

#include <mutex>

#include "browser/builder/Thumbnails.h"
#include "browser/cells/ThumbCacheLock.h"
#include "browser/monitor/FolderMonitor.h"
#include "browser/thumbs/FolderListing.h"
#include "browser/thumbs/ItemInfo.h"
#include "browser/thumbs/SortItems.h"
#include "browser/thumbs/ThumbsBrowser.h"
#include "browser/thumbs/ThumbsView.h"
#include "core/widgets/WaitCursor.h"
#include "imagefiles/ImageFileNames.h"
#include "imagefiles/PathHelpers.h"
#include "platform/paths/Paths.h"
#include "platform/resources/StringTable.h"

namespace {

// Reload sets m_bManyItems to 1 when the listing has more items than this, so 41 items give 1 and
// 40 give 0. Refresh and FillFromFiles leave the flag as it was.
constexpr int kManyItems = 40;

}  // namespace

// The stored sort type picks the compare function. When there is none, the list keeps the order of
// the listing. The lambda lets sort keys that live in the thumbnail cells be read through
// LookupThumb.
void CThumbsBrowser::SortItems() {
    if (CompareFunctionOf(m_nSortType) == nullptr)
        return;
    SortItemList(m_items, m_nSortType, [this](const QString& path, CellRef& cell) { return LookupThumb(path, cell); });
}

void CThumbsBrowser::SetSortOrder(int type) {
    // Types 0 and 3 (and unknown ones) sort the current list by name; the
    // stored type still rules the next listings.
    const bool own = type == 1 || type == 2 || (type >= 4 && type <= 9);
    // Type 5 sorts by its own key. Type 3 sorts the list by name now, but m_nSortType keeps 3, so
    // the next SortItems call uses type 3 again.
    const int keyType = own ? type : 0;
    m_nSortType = type;
    SortItemList(m_items, keyType, CompareFunctionOf(keyType),
                 [this](const QString& path, CellRef& cell) { return LookupThumb(path, cell); });
    InvalidateView(false);
}

// Must run after the item list is final and sorted. m_lstPaths copies the item order and is queued
// to the thumbnail builder in that order, and m_arrOffsets must hold one zero per item.
void CThumbsBrowser::AfterListing(bool scrollToTop) {
    m_selectAllCells.clear();
    m_arrOffsets.assign(m_items.GetCount(), 0);
    m_lstPaths.clear();
    m_lstPaths.reserve(static_cast<qsizetype>(m_items.GetCount()));
    for (const auto& item : m_items)
        m_lstPaths.append(item->m_strPath);
    if (CThumbsView* view = m_pView.load()) {
        if (scrollToTop)
            view->ScrollToPosition(QPoint(0, 0));
        view->RecalcLayout();
        view->Invalidate(QRect(), true);
        // Paints the invalidated view at once rather than waiting for the next timer tick.
        view->UpdateWindow();
    }
    QueueThumbnailFiles(this, m_lstPaths);
}

// Returns true once after the folder changes, and records the folder, so a second call returns
// false. Reload and Refresh use this to scroll to the top only when a different folder is listed.
// FillFromFiles clears the recorded folder, so the next folder listing counts as another one.
bool CThumbsBrowser::ListsAnotherFolder() {
    const bool another = m_strFolder != m_strListedFolder;
    m_strListedFolder = m_strFolder;
    return another;
}

void CThumbsBrowser::Reload() {
    if (m_nLocationType != kLocationFolder && m_strFolder.isEmpty())
        return;
    WaitCursor wait;
    // The list lock is taken, and loading is stopped, before any item is deleted.
    std::lock_guard lock(g_csBrowserList);
    StopLoading();

    // Selection is kept by path, because the items are rebuilt. A file that was selected and is
    // listed again comes back selected, and files that are gone drop out.
    QSet<QString> selected;
    for (const auto& item : m_items)
        if (item->m_bSelected)
            selected.insert(item->m_strPath);
    m_items.DeleteAll();
    m_lstPaths.clear();

    m_bManyItems = 0;
    if (!m_strFolder.isEmpty()) {
        for (const QString& path : ListImageFiles(m_strFolder)) {
            std::unique_ptr<CItem> item = MakeItem(path);
            item->m_bSelected = selected.contains(path) ? 1 : 0;
            m_items.AddTail(std::move(item));
        }
        SortItems();
    }
    m_bManyItems = m_items.GetCount() > kManyItems ? 1 : 0;
    // An empty folder path lists nothing: the view and the builder's queues
    // are emptied like those of an empty folder.
    AfterListing(ListsAnotherFolder());
    UpdateSelectionInfo();
}

// Unlike Reload, Refresh rebuilds fresh items, so the selection is not kept. It also leaves
// m_bManyItems and the selection info unchanged.
void CThumbsBrowser::Refresh() {
    // A library has no folder: its refresh lists the library again.
    if (m_strFolder.isEmpty() && m_nLocationType == kLocationLibrary && !m_strLocationText.isEmpty()) {
        SetLocation(m_strLocationText);
        return;
    }
    std::lock_guard lock(g_csBrowserList);
    StopLoading();
    m_items.DeleteAll();
    m_lstPaths.clear();
    if (!m_strFolder.isEmpty()) {
        for (const QString& path : ListImageFiles(m_strFolder))
            m_items.AddTail(MakeItem(path));
        SortItems();
    }
    WaitCursor wait;
    AfterListing(ListsAnotherFolder());
}

void CThumbsBrowser::SetLocation(const QString& locationText) {
    std::lock_guard lock(g_csBrowserList);
    // Only location text that starts with '2' and holds a comma is listed. Any other text returns
    // and leaves the current list and location as they are.
    if (!locationText.startsWith(u'2') || !locationText.contains(u','))
        return;
    QStringList files;
    ListLibraryFiles(locationText, files);
    FillFromFiles(files, kLocationLibrary);
    // Set after FillFromFiles, because FillFromFiles clears the location text.
    m_strLocationText = locationText;
}

// The paths arrive by value, so the library filter removes entries only from this copy. Files with
// an unsupported extension are skipped for every location type.
void CThumbsBrowser::FillFromFiles(QStringList paths, int locationType) {
    if (locationType == kLocationLibrary)
        paths.removeIf([](const QString& path) { return !PathExists(path); });
    WaitCursor wait;
    m_strFolder.clear();
    m_strListedFolder.clear();
    m_strLocationText.clear();
    m_nLocationType = locationType;
    std::lock_guard lock(g_csBrowserList);
    StopLoading();
    m_items.DeleteAll();
    {
        std::lock_guard cacheLock(g_csThumbCache);
        m_lstPaths.clear();
    }
    for (const QString& path : paths)
        if (IsSupportedImageExtension(path))
            m_items.AddTail(MakeItem(path));
    // Sort types 1, 2 and 8 read item info, so the info is loaded for every item before sorting.
    if (m_nSortType == 1 || m_nSortType == 2 || m_nSortType == 8)
        LoadAllInfo();
    SortItems();
    AfterListing(true);
    // A file list has no folder to watch.
    if (m_pMonitor)
        m_pMonitor->StopWatching();
    UpdateSelectionInfo();
}

bool CThumbsBrowser::LoadAllInfo() {
    for (auto& item : m_items)
        LoadItemInfo(*item);
    return true;
}

bool CThumbsBrowser::LoadAllShotDates() {
    for (auto& item : m_items)
        LoadItemShotDate(*item);
    return true;
}

// Finds the first selected item. When that file no longer exists, the path stays empty. Nothing
// changes during a click or while the button is down. The preview is cancelled only when the path
// differs from the last one recorded.
void CThumbsBrowser::UpdateSelectionInfo() {
    if (m_bInClick)
        return;
    QString path;
    for (const auto& item : m_items) {
        if (item->m_bSelected) {
            if (PathExists(item->m_strPath))
                path = item->m_strPath;
            break;
        }
    }
    if (m_bButtonDown)
        return;
    bool changed = false;
    {
        std::lock_guard lock(g_csSelectionInfo);
        if (path != m_strLastInfoPath) {
            m_strLastInfoPath = path;
            changed = true;
        }
    }
    if (changed)
        CancelPreview();
}

// Returns an empty string for a bad index, a missing file, or an item whose thumbnail does not
// exist yet. The image size is read from the cell under the cache lock, and the cell is then
// released.
QString CThumbsBrowser::GetItemToolTip(int index) {
    const CItem* item = GetItem(index);
    if (item == nullptr)
        return {};
    const QString& path = item->m_strPath;
    const platform::PathParts parts = platform::SplitPath(path);
    if (!PathExists(path))
        return {};
    const QString size = FormatFileSizeText(GetFileSize64(path));
    CellRef cell;
    if (!LookupThumb(path, cell) || !cell)
        return {};
    int width = 0, height = 0;
    {
        std::lock_guard lock(g_csThumbCache);
        width = cell->m_nImageWidth;
        height = cell->m_nImageHeight;
    }
    ReleaseThumb(cell);
    // The format's %s and %d are filled in here, so that a name holding '%'
    // stays as it is.
    QString text = platform::LoadResString(296);
    text.replace(QStringLiteral("%s"), QStringLiteral("\x01"));
    text.replace(QStringLiteral("%d"), QStringLiteral("\x02"));
    const QString fields[] = {parts.name + parts.ext, QString::number(width), QString::number(height), size};
    QString out;
    int field = 0;
    // Markers are filled in order with the name, width, height and size. With a format of "%s
    // %dx%d %s", the name a.jpg and a 640 by 480 image, the text becomes "a.jpg 640x480" followed
    // by the size. A fifth marker is left unreplaced.
    for (const QChar c : text) {
        if ((c == u'\x01' || c == u'\x02') && field < 4)
            out += fields[field++];
        else
            out += c;
    }
    return out;
}
