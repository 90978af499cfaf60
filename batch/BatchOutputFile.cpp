#include "batch/BatchOutputFile.h"

#include <cstring>
#include <string>

#include "platform/files/FileSystemCalls.h"
#include "platform/files/LocalFileName.h"
#include "platform/files/LocalSaveTarget.h"

#include "batch/BatchTempFolder.h"
#include "core/saving/SaveImage.h"
#include "platform/imaging/Bitmap.h"
#include "platform/paths/Paths.h"

StagedBatchOutput::StagedBatchOutput(imaging::Bitmap& target, const BatchOutput& output, const imaging::Bitmap& source,
                                     int quality, float dpi, const std::function<bool()>& stopRequested)
    : output_(output) {
    if (output.kind != BatchOutputKind::New && output.kind != BatchOutputKind::Replace)
        return;
    // An output that is a symbolic link keeps it: the file it names is
    // written, from a temporary in that file's folder. A file this user may
    // not write is never replaced.
    int error = platform::ResolveSaveTarget(platform::LocalFilePath(output.path), target_);
    if (error == 0 && output.kind == BatchOutputKind::Replace)
        error = platform::CheckReplaceable(target_);
    if (error != 0) {
        failure_ = QString::fromLocal8Bit(std::strerror(error));
        return;
    }
    const QString folder =
        platform::FileNameFromLocal(QByteArray::fromStdString(platform::FolderOfPath(target_))) + u'/';
    folder_ = std::make_unique<BatchTempFolder>(folder);
    if (!folder_->IsValid()) {
        failure_ = folder_->Failure();
        return;
    }
    // The temporary has the output's extension, so the encoder is the one
    // the output asks for; its title is one the folder's lock file never has.
    file_ = folder_->Path() + QStringLiteral("/image") + platform::SplitPath(output.path).ext;
    std::string failure;
    written_ = SaveImageWithEncoder(&target, platform::LocalFilePath(file_), 1, &source, quality, dpi, &failure,
                                    stopRequested) != 0;
    failure_ = QString::fromStdString(failure);
}

// The temporary folder goes with whatever is left in it.
StagedBatchOutput::~StagedBatchOutput() = default;

bool StagedBatchOutput::Commit() {
    if (!written_)
        return false;
    written_ = false;
    const int error =
        platform::RenameDurably(platform::LocalFilePath(file_), target_, output_.kind == BatchOutputKind::Replace);
    if (error != 0)
        failure_ = QString::fromLocal8Bit(std::strerror(error));
    return error == 0;
}
