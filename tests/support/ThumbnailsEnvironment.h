#pragma once
// The thumbnail cache, in a folder of its own, and the builder threads for
// a whole test run, with the browser's default colours (no
// "resourses.ini"): what a basket or a browser needs to draw its cells.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "browser/builder/Thumbnails.h"
#include "browser/cache/ThumbCache.h"
#include "core/settings/AppSettings.h"

class ThumbnailsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        LoadBrowserColors(folder_.path() + QStringLiteral("/none.ini"));
        ASSERT_TRUE(InitThumbnails(folder_.path() + QStringLiteral("/cache")));
    }
    void TearDown() override { ShutdownThumbnails(); }

private:
    QTemporaryDir folder_;
};
