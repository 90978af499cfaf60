/*
 * The dialog of a batch run. It shows the run's progress and also receives the worker's reports.
 * The worker thread calls Progress, ReportFile and BatchFinished, which post commands through
 * port_. OnPostedCommand then handles those commands on the UI thread. The first showEvent starts
 * the worker, OnBatchFinished joins it, and the destructor stops and joins it if the end never
 * arrived. The globals g_bAbortResize, g_bBatchRunning and g_nProgressPercent are shared with the
 * worker and the resize. ReportFile holds the worker until the UI has shown the report or a
 * timeout has passed.
 */
#include "batch/BatchProgress.h"

#include <algorithm>

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "batch/BatchIds.h"
#include "batch/BatchLog.h"
#include "core/resize/InterpolMode.h"
#include "platform/commands/BatchRunning.h"
#include "platform/prompt/Prompt.h"
#include "platform/resources/StringTable.h"
#include "platform/threads/Event.h"

namespace {

// The bar's range, as the main frame's.
constexpr int kBarMaximum = 90;

// The statuses after which the worker stops the run by itself.
bool EndedTheRun(int status) {
    // After these three statuses the log already ends with the run's final block, so no cancel
    // line is added to them.
    return status == BATCH_ITEM_NO_OUTPUT_FOLDER || status == BATCH_ITEM_CANCELLED || status == BATCH_ITEM_WRITE_FAILED;
}

}  // namespace

CBatchProgress::CBatchProgress(BatchRun run, QWidget* parent)
    : QDialog(parent),
      run_(std::move(run)),
      m_evReportShown(std::make_shared<platform::Event>(platform::Event::Reset::Automatic)),
      port_(platform::CommandPort::Create(this)) {
    setWindowTitle(QStringLiteral("Batch processing"));
    setObjectName(QStringLiteral("IDD_BATCH_PROGRESS"));
    m_staticStatus = new QLabel(this);
    m_staticStatus->setObjectName(QStringLiteral("IDC_BATCH_STATUS"));
    m_editLog = new QPlainTextEdit(this);
    m_editLog->setObjectName(QStringLiteral("IDC_BATCH_LOG"));
    m_editLog->setReadOnly(true);
    m_editLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editLog->setMinimumSize(360, 220);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("IDC_BATCH_PROGRESS"));
    m_progressBar->setTextVisible(false);
    // The bar stays hidden until a report for an engine mode shows it.
    m_progressBar->hide();
    m_btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_btnCancel->setObjectName(QStringLiteral("IDCANCEL"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_staticStatus);
    layout->addWidget(m_editLog, 1);
    layout->addWidget(m_progressBar);
    layout->addWidget(m_btnCancel, 0, Qt::AlignHCenter);
    // The button goes through reject, so a press while the run is going only asks it to stop.
    connect(m_btnCancel, &QPushButton::clicked, this, &CBatchProgress::reject);
}

CBatchProgress::~CBatchProgress() { StopWorker(); }

void CBatchProgress::StopWorker() {
    port_->Close();
    if (worker_.joinable()) {
        g_bAbortResize.store(1);
        // Without this Set, a worker blocked in ReportFile could hold the join for up to
        // kReportWaitMs.
        m_evReportShown->Set();  // a report waiting to be shown goes on at once
        worker_.join();
    }
    // running_ is still true only when the dialog goes before the end has arrived; the globals are
    // cleared so the next run starts fresh.
    if (running_) {
        running_ = false;
        g_bBatchRunning.store(0);
        g_bAbortResize.store(0);
    }
}

void CBatchProgress::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // showEvent comes on every show, but the run starts only on the first one.
    if (!started_) {
        started_ = true;
        OnInitDialog();
    }
}

void CBatchProgress::OnInitDialog() {
    m_progressBar->setRange(0, kBarMaximum);
    m_nTotal = static_cast<int>(run_.items.size());
    // A stale cancel is cleared before the worker starts, so the new run is not stopped at once.
    g_bAbortResize.store(0);
    g_bBatchRunning.store(1);
    running_ = true;
    worker_ = StartBatchThread(run_, *this, this);
}

int CBatchProgress::Progress(int percent) {
    if (g_bAbortResize.load())
        return 0;
    // A lower percent means a new stage began. For example, 80 followed by 5 counts one wrap, and
    // OverallPercent folds the wraps and phases into a single position.
    if (percent < m_nLastPercent)
        ++m_nWraps;
    const bool changed = percent != m_nLastPercent;
    m_nLastPercent = percent;
    // A repeated percent posts nothing; 1 lets the resize go on.
    if (!changed)
        return 1;
    const int overall = OverallPercent(percent, m_nWraps, m_nPhases);
    g_nProgressPercent.store(overall);
    port_->Post(IDC_BATCH_BAR_POSITION, overall);
    return 1;
}

void CBatchProgress::ReportFile(const BatchReport& report) {
    // The counters reset for each item, so the next item's first percent is not taken as a wrap.
    m_nWraps = 0;
    m_nLastPercent = 0;
    platform::Command command{IDC_BATCH_NEW_IMAGE, report.status, 0, std::make_shared<BatchReport>(report)};
    // The worker waits only when the post went through, and at most kReportWaitMs.
    if (port_->Post(std::move(command)))
        m_evReportShown->Wait(kReportWaitMs);
}

void CBatchProgress::BatchFinished() { port_->Post(IDC_BATCH_FINISHED); }

void CBatchProgress::OnPostedCommand(const platform::Command& command) {
    switch (command.id) {
    case IDC_BATCH_NEW_IMAGE:
        if (command.payload)
            OnFileReport(*static_cast<const BatchReport*>(command.payload.get()));
        break;
    case IDC_BATCH_BAR_POSITION:
        SetBarPosition(static_cast<int>(command.wParam));
        break;
    case IDC_BATCH_FINISHED:
        OnBatchFinished();
        break;
    default:
        break;
    }
}

void CBatchProgress::SetBarPosition(int position) { m_progressBar->setValue(std::clamp(position, 0, kBarMaximum)); }

void CBatchProgress::OnFileReport(const BatchReport& report) {
    m_staticStatus->setText(BatchStatusLine(report.index, m_nTotal));
    m_progressBar->setVisible(IsEngineMode(report.item.m_nMode));
    SetBarPosition(0);
    m_nStatus = report.status;

    // For example, item 3's STARTED block begins at position 1200 and item 3 then reports
    // CANCELLED with its output: everything from 1200 on is replaced.
    if (report.status == BATCH_ITEM_CANCELLED && !report.outputPath.isEmpty() && report.index == m_nStartedIndex) {
        // The item's block named an output that the cancel left unwritten:
        // the block says so in its place.
        ReplaceLogFrom(m_nStartedBlock, BatchCancelledItemText(report));
    } else {
        const int start = AppendLog(BatchLogText(report));
        // Any other report clears the index, so a later cancel never overwrites a block that is
        // not a STARTED one.
        m_nStartedIndex = report.status == BATCH_ITEM_STARTED ? report.index : 0;
        m_nStartedBlock = start;
    }

    // The worker is released before the modal prompt, so the prompt does not hold it back.
    m_evReportShown->Set();
    if (report.status == BATCH_ITEM_NO_OUTPUT_FOLDER)
        platform::Ask(platform::PromptIcon::Warning, platform::PromptButtons::Ok,
                      QString::fromLatin1(kCantCreateOutputFolder));
}

int CBatchProgress::AppendLog(const QString& text) {
    QScrollBar* scroll = m_editLog->verticalScrollBar();
    // The cursor is moved to the end so the insert appends, even if the user has clicked elsewhere
    // in the box.
    m_editLog->moveCursor(QTextCursor::End);
    const int start = m_editLog->textCursor().position();
    m_editLog->insertPlainText(text);
    scroll->setValue(scroll->maximum());  // the end of the log stays in view
    return start;
}

void CBatchProgress::ReplaceLogFrom(int start, const QString& text) {
    QTextCursor cursor = m_editLog->textCursor();
    cursor.setPosition(start);
    // The selection runs from start to the end; insertPlainText replaces it.
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    m_editLog->setTextCursor(cursor);
    m_editLog->insertPlainText(text);
    m_editLog->verticalScrollBar()->setValue(m_editLog->verticalScrollBar()->maximum());
}

void CBatchProgress::OnBatchFinished() {
    if (worker_.joinable())
        worker_.join();  // its last act was this post
    // A Cancel pressed after the worker's last look at the flag still ends
    // the log with its line, unless the run had already stopped on its own.
    if (m_bCancelPressed && !EndedTheRun(m_nStatus))
        AppendLog(BatchCancelledText());
    // Any cancel leaves the bar at 0, whatever the last status was.
    if (m_bCancelPressed)
        SetBarPosition(0);
    // running_ turns false before the button reads "Done", so the next press reaches
    // QDialog::reject and closes the dialog.
    running_ = false;
    g_bBatchRunning.store(0);
    m_btnCancel->setText(platform::LoadResString(IDS_DONE));
    m_btnCancel->setEnabled(true);
    g_bAbortResize.store(0);
}

void CBatchProgress::reject() {
    if (running_) {
        m_bCancelPressed = true;
        g_bAbortResize.store(1);  // the worker stops; its end closes nothing
        // Taken: the button stays off until the run's end makes it "Done".
        m_btnCancel->setEnabled(false);
        return;
    }
    QDialog::reject();
}

QString CBatchProgress::LogText() const { return m_editLog->toPlainText(); }
