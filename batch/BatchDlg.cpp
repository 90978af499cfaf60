/*
 * Implements the Batch Settings dialog. The constructor builds the controls. On first show, the
 * public members are copied into the controls, after a default output folder is filled in when
 * none is set. UpdateData(true) copies the controls back on OK. Unless saving beside the sources,
 * accept then checks the output folder: it refuses an empty field or one with control characters,
 * offers to create a missing folder level by level, and refuses a folder this process cannot write
 * into. Edits keep the folder field to one line. LoadFrom and StoreTo move the six options between
 * the members and AppSettings.
 */
#include "batch/BatchDlg.h"
#include "platform/files/LocalFileName.h"
#include "platform/files/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include "batch/BatchIds.h"
#include "batch/FolderLevels.h"
#include "core/settings/AppSettings.h"
#include "platform/paths/Paths.h"
#include "platform/prompt/Prompt.h"
#include "platform/resources/StringTable.h"

namespace {

// The quality range that OK accepts, and the range the spin arrows keep to.
constexpr int kQualityMin = 1, kQualityMax = 100;

// The quality field: it takes any number of up to three digits, as typed, and
// the range is checked on OK; its arrows keep within 1..100.
class QualitySpinBox : public QSpinBox {
public:
    // A range of 0..999 lets any number of up to three digits be typed. Values outside 1..100 are
    // refused in UpdateData.
    explicit QualitySpinBox(QWidget* parent) : QSpinBox(parent) { setRange(0, 999); }
    // For example, stepping up from 250 gives 100, and stepping down from 0 gives 1.
    void stepBy(int steps) override { setValue(std::clamp(value() + steps, kQualityMin, kQualityMax)); }

protected:
    // At 0, only the up arrow is enabled. At 250, only the down arrow is enabled, and it jumps to
    // 100.
    StepEnabled stepEnabled() const override {
        StepEnabled enabled = StepNone;
        if (value() > kQualityMin)
            enabled |= StepDownEnabled;
        if (value() < kQualityMax)
            enabled |= StepUpEnabled;
        return enabled;
    }
};

// Adds a '/' only when the text does not already end with one. Every caller here passes a
// non-empty folder.
QString WithSeparator(QString folder) {
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// A string-table text with one "%s".
QString FormatWithPath(int id, const QString& path) {
    // The path is passed as the argument, not placed in the format, so a '%' in it is printed as
    // it is.
    return QString::asprintf(platform::LoadResString(id).toUtf8().constData(), path.toUtf8().constData());
}

// The folder field holds one line: a pasted text keeps its first line, and
// a pasted file link (a file manager's "copy") becomes its path.
QString OneFolderLine(QString text, bool pasted) {
    // Carriage return, line feed, and the Unicode line and paragraph separators all end the line.
    static const QRegularExpression lineBreak(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]"));
    if (const qsizetype end = text.indexOf(lineBreak); end >= 0)
        text.truncate(end);
    if (pasted && text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(text.trimmed());
        if (url.isValid() && url.isLocalFile() && !url.toLocalFile().isEmpty())
            return url.toLocalFile();
    }
    return text;
}

// How many characters an edit put in: what differs between the texts once
// their common start and end are left out.
qsizetype InsertedLength(const QString& before, const QString& after) {
    // For example, "abc" to "abXYc" gives start 2 and end 1, so 5 - 2 - 1 = 2. A deletion gives 0
    // or less, and replacing a selection with one key gives 1.
    const qsizetype limit = std::min(before.size(), after.size());
    qsizetype start = 0;
    while (start < limit && before[start] == after[start])
        ++start;
    qsizetype end = 0;
    while (end < limit - start && before[before.size() - 1 - end] == after[after.size() - 1 - end])
        ++end;
    return after.size() - start - end;
}

// A control character (a tab, a line break, ...) makes no folder name the
// user meant.
bool HasControlCharacter(const QString& text) {
    // Checks the Unicode category Cc, which includes tab, line feed and carriage return.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

bool IsFolder(const QString& path) { return platform::KindOfFile(path) == platform::FileKind::Folder; }

// The folder cannot take new files: no right to write or to enter it, for
// this process's effective user and capabilities.
bool IsReadOnlyFolder(const QString& path) {
    // AT_EACCESS checks the effective IDs. Both write and search rights are needed. A path that
    // cannot be checked at all counts as read-only as well.
    return ::faccessat(AT_FDCWD, platform::LocalFileName(path).constData(), W_OK | X_OK, AT_EACCESS) != 0;
}

}  // namespace

CBatchDlg::CBatchDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Batch Settings"));
    setObjectName(QStringLiteral("IDD_BATCH_SETTINGS"));

    auto* folderBox = new QGroupBox(QStringLiteral("Output folder"), this);
    m_editFolder = new QLineEdit(folderBox);
    m_editFolder->setObjectName(QStringLiteral("IDC_OUTFOLDER"));
    // textEdited fires only for the user's edits, not for setText, so rewriting the field in
    // OnFolderEdited does not call it again.
    connect(m_editFolder, &QLineEdit::textEdited, this, &CBatchDlg::OnFolderEdited);
    m_btnBrowse = new QPushButton(QStringLiteral("&Browse..."), folderBox);
    m_btnBrowse->setObjectName(QStringLiteral("IDC_BROWSE"));
    m_checkNewName = new QCheckBox(QStringLiteral("&Generate new name (e.g. FILE_RESIZED_TO_320X200 )"), folderBox);
    m_checkNewName->setObjectName(QStringLiteral("IDC_NEWNAME"));
    m_checkSameFolder = new QCheckBox(
        QStringLiteral("&Save in initial folder with new name (e.g. FILE_RESIZED_TO_320X200 )"), folderBox);
    m_checkSameFolder->setObjectName(QStringLiteral("IDC_SAMEFOLDER"));
    auto* folderLayout = new QGridLayout(folderBox);
    folderLayout->addWidget(m_editFolder, 0, 0);
    folderLayout->addWidget(m_btnBrowse, 0, 1);
    folderLayout->addWidget(m_checkNewName, 1, 0, 1, 2);
    folderLayout->addWidget(m_checkSameFolder, 2, 0, 1, 2);

    auto* existsBox = new QGroupBox(QStringLiteral("If file already exists"), this);
    m_groupOverwrite = new QButtonGroup(this);
    auto* existsLayout = new QVBoxLayout(existsBox);
    const char* const policies[] = {"&Skip", "&Overwrite", "Save with &unique name"};
    const char* const policyNames[] = {"IDC_SKIP", "IDC_OVERWRITE", "IDC_UNIQUE"};
    // The button IDs 0..2 are the m_nOverwriteMethod values.
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(policies[i]), existsBox);
        radio->setObjectName(QString::fromLatin1(policyNames[i]));
        m_groupOverwrite->addButton(radio, i);
        existsLayout->addWidget(radio);
    }

    m_comboFormat = new QComboBox(this);
    m_comboFormat->setObjectName(QStringLiteral("IDC_OUTFORMAT"));
    // The item order is the m_nOutFormat index.
    m_comboFormat->addItems({QStringLiteral("Don't change"), QStringLiteral("JPEG files (*.jpg)"),
                             QStringLiteral("TIFF files (*.tif)"), QStringLiteral("Bitmap files (*.bmp)"),
                             QStringLiteral("PNG files (*.png)")});
    m_spinQuality = new QualitySpinBox(this);
    m_spinQuality->setObjectName(QStringLiteral("IDC_QUALITY"));
    auto* qualityLabel = new QLabel(QStringLiteral("JPEG &quality:"), this);
    // The buddy makes the "&quality" mnemonic move focus to the spin box.
    qualityLabel->setBuddy(m_spinQuality);
    auto* formatLayout = new QHBoxLayout;
    formatLayout->addWidget(m_comboFormat, 1);
    formatLayout->addWidget(qualityLabel);
    formatLayout->addWidget(m_spinQuality);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(folderBox);
    layout->addWidget(existsBox);
    layout->addLayout(formatLayout);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CBatchDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CBatchDlg::reject);
    connect(m_btnBrowse, &QPushButton::clicked, this, &CBatchDlg::OnBrowse);
    connect(m_checkSameFolder, &QCheckBox::clicked, this, &CBatchDlg::OnSameFolder);

    // Returns an empty string when the user cancels.
    m_chooser = [](QWidget* owner) { return QFileDialog::getExistingDirectory(owner, QString()); };
}

void CBatchDlg::LoadFrom(const AppSettings& settings) {
    m_nOverwriteMethod = settings.m_nOverwriteMethod;
    m_nOutFormat = settings.m_nOutFormat;
    m_strOutFolder = settings.m_strOutFolder;
    m_bNewName = settings.m_bNewName;
    // A negative stored quality becomes 0. It is then shown as 0 and refused on OK unless it is
    // changed.
    m_nQuality = static_cast<unsigned>(std::max(0, settings.m_nBatchJpegQuality));
    m_bSameFolder = settings.m_bSameFolder;
}

void CBatchDlg::StoreTo(AppSettings& settings) const {
    settings.m_nOverwriteMethod = m_nOverwriteMethod;
    settings.m_nOutFormat = m_nOutFormat;
    settings.m_strOutFolder = m_strOutFolder;
    settings.m_bNewName = m_bNewName;
    settings.m_nBatchJpegQuality = static_cast<int>(m_nQuality);
    settings.m_bSameFolder = m_bSameFolder;
}

void CBatchDlg::SetFolderChooser(FolderChooser chooser) { m_chooser = std::move(chooser); }

bool CBatchDlg::UpdateData(bool saveAndValidate) {
    if (!saveAndValidate) {
        // button() finds nothing for a value outside 0..2.
        if (QAbstractButton* radio = m_groupOverwrite->button(m_nOverwriteMethod)) {
            radio->setChecked(true);
        } else {
            // No policy: no radio button is set.
            m_groupOverwrite->setExclusive(false);
            for (QAbstractButton* button : m_groupOverwrite->buttons())
                button->setChecked(false);
            m_groupOverwrite->setExclusive(true);
        }
        // An index of -1 leaves the combo with no selection.
        m_comboFormat->setCurrentIndex(m_nOutFormat >= 0 && m_nOutFormat < m_comboFormat->count() ? m_nOutFormat : -1);
        ShowFolder(m_strOutFolder);
        m_checkNewName->setChecked(m_bNewName != 0);
        // A stored quality above 999 is shown as 999, so it fits the spin box's range.
        m_spinQuality->setValue(static_cast<int>(std::min(m_nQuality, 999u)));
        m_checkSameFolder->setChecked(m_bSameFolder != 0);
        return true;
    }
    // The check comes before any member is written, so a refused value leaves every member
    // unchanged.
    const int quality = m_spinQuality->value();
    if (quality < kQualityMin || quality > kQualityMax) {
        platform::Ask(platform::PromptIcon::Warning, platform::PromptButtons::Ok,
                      platform::LoadResString(IDS_INT_RANGE).arg(kQualityMin).arg(kQualityMax));
        m_spinQuality->setFocus();
        m_spinQuality->selectAll();
        return false;
    }
    // checkedId is -1 when no radio button is set.
    m_nOverwriteMethod = m_groupOverwrite->checkedId();
    m_nOutFormat = m_comboFormat->currentIndex();
    // The text is taken as it is. accept adds the trailing separator afterwards.
    m_strOutFolder = m_editFolder->text();
    m_bNewName = m_checkNewName->isChecked() ? 1 : 0;
    m_nQuality = static_cast<unsigned>(quality);
    m_bSameFolder = m_checkSameFolder->isChecked() ? 1 : 0;
    return true;
}

void CBatchDlg::showEvent(QShowEvent* event) {
    // Runs once, on the first show, so members set between construction and show are the ones
    // displayed. A later show does not reload the controls.
    if (!m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

// Tries the Pictures folder, then Documents, then the Desktop, and appends the string-table folder
// name with a trailing separator. The result is empty when none of the three is known.
QString CBatchDlg::DefaultOutFolder() const {
    QString base = platform::PicturesFolder();
    if (base.isEmpty())
        base = platform::DocumentsFolder();
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (base.isEmpty())
        return {};
    return WithSeparator(WithSeparator(base) + platform::LoadResString(IDS_RESIZED_IMAGES));
}

void CBatchDlg::OnInitDialog() {
    if (m_strOutFolder.isEmpty())
        m_strOutFolder = DefaultOutFolder();
    // The controls are filled before their enabling follows m_bSameFolder.
    UpdateData(false);
    EnableFolderControls();
}

void CBatchDlg::EnableFolderControls() {
    // Saving beside the sources disables the folder field, Browse and the new-name option.
    const bool own = !m_bSameFolder;
    m_editFolder->setEnabled(own);
    m_btnBrowse->setEnabled(own);
    m_checkNewName->setEnabled(own);
}

void CBatchDlg::OnSameFolder() {
    // The member is updated on the click, so the controls' enabling follows at once rather than
    // only on OK.
    m_bSameFolder = m_checkSameFolder->isChecked() ? 1 : 0;
    EnableFolderControls();
}

// A cancelled choice leaves the folder as it was.
void CBatchDlg::OnBrowse() {
    const QString folder = m_chooser ? m_chooser(this) : QString();
    if (folder.isEmpty())
        return;
    m_strOutFolder = WithSeparator(folder);
    ShowFolder(m_strOutFolder);
}

void CBatchDlg::OnFolderEdited(const QString& text) {
    // More than one character put in at once is a paste or a drop, not
    // typing: a typed "file:" stays as it is while the user goes on.
    const bool pasted = InsertedLength(m_strFolderShown, text) > 1;
    const QString folder = OneFolderLine(text, pasted);
    // The text is written back only when trimming or converting changed it.
    if (folder != text)
        m_editFolder->setText(folder);
    m_strFolderShown = folder;
}

// Keeps m_strFolderShown in step with the field, so the next edit is measured from the text
// actually shown.
void CBatchDlg::ShowFolder(const QString& folder) {
    m_editFolder->setText(folder);
    m_strFolderShown = folder;
}

void CBatchDlg::accept() {
    // On a refused value, the dialog stays open with that control focused.
    if (!UpdateData(true))
        return;
    // With saving beside the sources, the folder field is not checked at all.
    if (m_bSameFolder) {
        QDialog::accept();
        return;
    }
    // An empty field gets focus but no message.
    if (m_strOutFolder.isEmpty()) {
        m_editFolder->setFocus();
        return;
    }
    if (HasControlCharacter(m_strOutFolder)) {
        platform::Ask(platform::PromptIcon::Warning, platform::PromptButtons::Ok,
                      FormatWithPath(IDS_CANT_CREATE_FOLDER, m_strOutFolder));
        m_editFolder->setFocus();
        return;
    }
    // The completed folder, with its separator, is shown in the field before any question is
    // asked.
    m_strOutFolder = WithSeparator(m_strOutFolder);
    ShowFolder(m_strOutFolder);
    // The trailing separator is left out for the checks. For example, "/home/a/out/" is checked as
    // "/home/a/out", while "/" stays "/".
    const QString tested = m_strOutFolder.size() > 1 ? m_strOutFolder.chopped(1) : m_strOutFolder;

    if (!IsFolder(tested)) {
        const platform::PromptAnswer answer =
            platform::Ask(platform::PromptIcon::Question, platform::PromptButtons::YesNo,
                          FormatWithPath(IDS_FOLDER_MISSING_CREATE, tested));
        if (answer != platform::PromptAnswer::Yes) {
            QDialog::accept();  // the run reports the missing folder
            return;
        }
        // Only when creation fails does the dialog stay open. A newly made folder is not checked
        // for write access.
        if (!CreateFolderLevels(tested)) {
            platform::Ask(platform::PromptIcon::Warning, platform::PromptButtons::Ok,
                          FormatWithPath(IDS_CANT_CREATE_FOLDER, tested));
            m_editFolder->setFocus();
            return;
        }
        QDialog::accept();
        return;
    }
    // An existing folder must accept new files for the effective user.
    if (IsReadOnlyFolder(tested)) {
        platform::Ask(platform::PromptIcon::Warning, platform::PromptButtons::Ok,
                      FormatWithPath(IDS_FOLDER_READ_ONLY, tested));
        m_editFolder->setFocus();
        return;
    }
    QDialog::accept();
}
