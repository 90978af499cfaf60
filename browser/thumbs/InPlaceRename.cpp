/*
 * Checks a typed file name and renames a file together with its sound note. RefusedNameReason
 * gives the error text for a name that cannot be used. RenameWithSoundNote shows that text and
 * stops, or renames the file and then its note. It returns every old and new path pair that was
 * actually renamed.
 */
#include "browser/thumbs/InPlaceRename.h"
#include "platform/files/LocalFileName.h"

#include "imagefiles/ImageFileNames.h"
#include "imagefiles/ShellFileOps.h"
#include "platform/paths/Paths.h"
#include "platform/prompt/Prompt.h"
#include "platform/shellfiles/ShellFiles.h"

namespace {

// A name as a message quotes it: one too long for a message box line keeps
// its start and its end around an ellipsis, so that the whole message fits.
QString QuotedName(const QString& name) {
    constexpr int kKeptEachSide = 24;
    // Names of up to 49 characters are kept whole. A 60-character name becomes 24 characters, an
    // ellipsis and 24 more.
    if (name.size() <= 2 * kKeptEachSide + 1)
        return name;
    // A character outside the BMP is never split.
    const int head = name.at(kKeptEachSide - 1).isHighSurrogate() ? kKeptEachSide - 1 : kKeptEachSide;
    const int tail = name.at(name.size() - kKeptEachSide).isLowSurrogate() ? kKeptEachSide - 1 : kKeptEachSide;
    return name.left(head) + QChar(0x2026) + name.right(tail);
}

}  // namespace

std::optional<QString> RefusedNameReason(const QString& typedName, const QString& ext) {
    if (!platform::IsValidFileName(typedName))
        return QStringLiteral("\"%1\" is not a valid file name.").arg(QuotedName(typedName));
    // The length is measured in bytes of the local file name encoding, with the extension
    // included.
    if (platform::LocalFileName(typedName + ext).size() > kMaxFileNameBytes)
        return QStringLiteral("The name \"%1\" is too long.").arg(QuotedName(typedName));
    return std::nullopt;
}

RenameResult RenameWithSoundNote(const QString& oldPath, const QString& typedName) {
    RenameResult result;
    const platform::PathParts parts = platform::SplitPath(oldPath);
    // An unchanged name returns the result as constructed, without any message.
    if (typedName == parts.name)
        return result;
    if (const std::optional<QString> reason = RefusedNameReason(typedName, parts.ext)) {
        platform::Ask(platform::PromptIcon::Error, platform::PromptButtons::Ok, *reason);
        return result;
    }

    QString notePath;
    // The note is looked up from the old path, so this has to happen before the file is renamed.
    const bool hasNote = GetSoundNotePath(oldPath, notePath);
    QString newPath = typedName;
    // newPath goes in as the typed name, and what the call leaves in it is recorded as the new
    // path.
    if (!RenameFileKeepExtension(oldPath, newPath))
        return result;
    result.renamed = true;
    result.newPath = newPath;
    result.oldPaths.append(oldPath);
    result.newPaths.append(newPath);

    QString newNotePath = typedName;
    // The note is renamed only after the file itself has been renamed. If the note's rename fails,
    // the file keeps its new name and only its own pair is recorded.
    if (hasNote && RenameFileKeepExtension(notePath, newNotePath)) {
        result.oldPaths.append(notePath);
        result.newPaths.append(newNotePath);
    }
    return result;
}
