/*
 * Ties the process-wide thumbnail builder to the thumbnail cache and exposes the builder's
 * queueing and listener operations as free functions that forward to g_ThumbsBuilder.
 */
#include "browser/builder/Thumbnails.h"

#include "browser/cells/DecodedDibCache.h"

CThumbsBuilderThreads g_ThumbsBuilder;

bool InitThumbnails(const QString& cacheFolder) {
    const bool opened = g_ThumbCache.Open(cacheFolder);
    // The builder is started even when the cache folder could not be opened; the return value only
    // reports that.
    g_ThumbsBuilder.Start();
    return opened;
}

void ShutdownThumbnails() noexcept {
    // Threads are joined first so none of them still touches the decoded images or the cache while
    // those are cleared.
    g_ThumbsBuilder.Stop();
    g_DecodedDibs.Clear();
    g_ThumbCache.Close();
}

void QueueThumbnailFiles(const QStringList& paths) { g_ThumbsBuilder.QueueThumbnailFiles(paths); }
void QueueThumbnailFiles(ThumbWorkOwner owner, const QStringList& paths) {
    g_ThumbsBuilder.QueueThumbnailFiles(owner, paths);
}
void PrioritizeThumbnailFiles(const QStringList& paths) { g_ThumbsBuilder.PrioritizeThumbnailFiles(paths); }
void PrioritizeThumbnailFiles(ThumbWorkOwner owner, const QStringList& paths) {
    g_ThumbsBuilder.PrioritizeThumbnailFiles(owner, paths);
}
void AddThumbnailListener(IThumbUpdate* listener) { g_ThumbsBuilder.AddThumbnailListener(listener); }
void RemoveThumbnailListener(IThumbUpdate* listener) { g_ThumbsBuilder.RemoveThumbnailListener(listener); }
