#include "platform/vcl/dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace vcl {

namespace {

DialogService *installed = nullptr;

QWidget *ActiveWindow() { return QApplication::activeWindow(); }

QString Caption() { return QGuiApplication::applicationDisplayName(); }

constexpr QChar kWordJoiner(0x2060);

// A box breaks its lines after any "/" or "-", which cuts a path ("/home/anna/Documents/Kortelo")
// after its first folder. A word joiner after each of them in a word that holds a "/" keeps the
// path on one line where it fits; one wider than the box still breaks.
QString KeepPathsWhole(const QString &text)
{
    static const QRegularExpression path(QStringLiteral("\\S*/\\S*"));
    static const QRegularExpression breakAfter(QStringLiteral("([/-])(?=\\S)"));
    QString kept;
    qsizetype done = 0;
    for (const QRegularExpressionMatch &match : path.globalMatch(text)) {
        kept += QStringView(text).mid(done, match.capturedStart() - done);
        kept += match.captured().replace(breakAfter, QStringLiteral("\\1") + kWordJoiner);
        done = match.capturedEnd();
    }
    return kept + text.mid(done);
}

// Shows a box whose text went through KeepPathsWhole. What the user copies of it goes to the
// clipboard without the word joiners, so that a copied path names its folder.
int ExecBox(QMessageBox &box)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QMetaObject::Connection copied =
        QObject::connect(clipboard, &QClipboard::changed, &box, [&box, clipboard](QClipboard::Mode mode) {
            // Copied from this box, not by another program.
            if (!box.isActiveWindow())
                return;
            const QString text = clipboard->text(mode);
            if (text.contains(kWordJoiner))
                clipboard->setText(QString(text).remove(kWordJoiner), mode);
        });
    const int result = box.exec();
    QObject::disconnect(copied);
    return result;
}

// Qt's file dialog opens with column widths that cut longer headings ("Дата изменения") and what
// its columns show ("32.5 KiB", "Документ JSON"): when it shows, and again as its list of files
// fills, every column gets the width of its heading and of the rows shown, taken from the file
// name column's room, and only where that is not enough the dialog grows, within the screen.
class ColumnsFit : public QObject {
public:
    explicit ColumnsFit(QWidget &dialog) : dialog_(dialog)
    {
        refit_.setSingleShot(true);
        connect(&refit_, &QTimer::timeout, this, [this] { FitAll(); });
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            for (QTreeView *view : dialog_.findChildren<QTreeView *>()) {
                const auto later = qOverload<>(&QTimer::start);
                connect(view->model(), &QAbstractItemModel::rowsInserted, &refit_, later, Qt::UniqueConnection);
                connect(view->model(), &QAbstractItemModel::dataChanged, &refit_, later, Qt::UniqueConnection);
            }
            FitAll();
        }
        return false;
    }

private:
    void FitAll()
    {
        for (QTreeView *view : dialog_.findChildren<QTreeView *>()) {
            Fit(*view);
            view->doItemsLayout(); // its scroll bars as the columns now are
        }
    }

    void Fit(QTreeView &view)
    {
        QHeaderView &header = *view.header();
        const int shown = view.viewport()->width();
        const int first = header.logicalIndex(0);
        int others = 0;
        for (int i = 0; i < header.count(); ++i) {
            if (i == first || header.isSectionHidden(i))
                continue;
            const int rows = static_cast<const QAbstractItemView &>(view).sizeHintForColumn(i); // public there
            const int width = std::max({header.sectionSize(i), header.sectionSizeHint(i), rows});
            if (header.visualIndex(i) != header.count() - 1 || !header.stretchLastSection())
                header.resizeSection(i, width);
            others += width;
        }
        const int firstWidth = std::max(std::min(header.sectionSize(first), shown - others), header.sectionSizeHint(first));
        header.resizeSection(first, firstWidth);
        const int missing = firstWidth + others - shown;
        const QScreen *screen = dialog_.screen();
        if (missing > 0 && screen)
            dialog_.resize(std::min(dialog_.width() + missing, screen->availableGeometry().width()), dialog_.height());
    }

    QWidget &dialog_;
    QTimer refit_; // once the rows that came meanwhile are in
};

QString RunFileDialog(const FileDialogOptions &options, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(ActiveWindow(), options.title, options.initialDir);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filters = QtFileFilters(options.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(qBound(1, options.filterIndex, int(filters.size())) - 1));
    }
    if (!options.defaultExt.isEmpty())
        dialog.setDefaultSuffix(options.defaultExt);
    if (!options.fileName.isEmpty())
        dialog.selectFile(options.fileName);
    const ColumnsFit fit(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

QStringList QtFileFilters(const QString &filter)
{
    QStringList filters;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts[i + 1].trimmed();
        masks.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters.append(parts[i].trimmed() + QStringLiteral(" (") + masks + QLatin1Char(')'));
    }
    return filters;
}

void QtDialogs::ShowMessage(const QString &text, DialogKind kind)
{
    QMessageBox box(kind == DialogKind::Error ? QMessageBox::Critical : QMessageBox::Information, Caption(),
                    KeepPathsWhole(text), QMessageBox::Ok, ActiveWindow());
    ExecBox(box);
}

bool QtDialogs::MessageYesNo(const QString &text, DefaultButton defaultButton)
{
    QMessageBox box(QMessageBox::Warning, Caption(), KeepPathsWhole(text), QMessageBox::Yes | QMessageBox::No,
                    ActiveWindow());
    box.setDefaultButton(defaultButton == DefaultButton::No ? QMessageBox::No : QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return ExecBox(box) == QMessageBox::Yes;
}

QString QtDialogs::OpenFile(const FileDialogOptions &options) { return RunFileDialog(options, QFileDialog::AcceptOpen); }

QString QtDialogs::SaveFile(const FileDialogOptions &options) { return RunFileDialog(options, QFileDialog::AcceptSave); }

bool QtDialogs::WaitWithCancel(const QString &text, const std::function<bool()> &done)
{
    QProgressDialog notice(ActiveWindow());
    notice.setWindowTitle(Caption());
    notice.setLabelText(text);
    notice.setRange(0, 0); // no end in sight: a moving bar
    notice.setWindowModality(Qt::ApplicationModal);
    notice.setAutoClose(false);
    notice.setAutoReset(false);
    notice.show();
    while (!done()) {
        // `done` waits a moment itself; in between the notice paints and takes the Cancel click.
        QCoreApplication::processEvents();
        if (notice.wasCanceled())
            return false;
    }
    return true;
}

DialogService &Dialogs()
{
    static QtDialogs real;
    return installed ? *installed : real;
}

void SetDialogs(DialogService *service) { installed = service; }

void ShowMessage(const QString &text) { Dialogs().ShowMessage(text, DialogKind::Message); }
void ShowError(const QString &text) { Dialogs().ShowMessage(text, DialogKind::Error); }
bool MessageYesNo(const QString &text, DefaultButton defaultButton)
{
    return Dialogs().MessageYesNo(text, defaultButton);
}
QString OpenFileDialog(const FileDialogOptions &options) { return Dialogs().OpenFile(options); }
QString SaveFileDialog(const FileDialogOptions &options) { return Dialogs().SaveFile(options); }
bool WaitWithCancel(const QString &text, const std::function<bool()> &done)
{
    return Dialogs().WaitWithCancel(text, done);
}

void ScriptedDialogs::Answer(bool yes) { answers_.append(QVariant(yes)); }

void ScriptedDialogs::AnswerFile(const QString &path) { answers_.append(QVariant(path)); }

void ScriptedDialogs::AnswerWait(bool cancel, std::function<void()> whileShown)
{
    waitAnswers_.append({cancel, std::move(whileShown)});
}

QStringList ScriptedDialogs::Texts() const
{
    QStringList texts;
    for (const Shown &s : shown)
        texts.append(s.text);
    return texts;
}

QStringList ScriptedDialogs::Texts(DialogKind kind) const
{
    QStringList texts;
    for (const Shown &s : shown)
        if (s.kind == kind)
            texts.append(s.text);
    return texts;
}

QVariant ScriptedDialogs::TakeAnswer(const QString &text, QMetaType::Type type)
{
    if (answers_.isEmpty() || answers_.constFirst().typeId() != type) {
        unanswered.append(text);
        throw UnscriptedDialog("No scripted answer for: " + text.toStdString());
    }
    return answers_.takeFirst();
}

void ScriptedDialogs::ShowMessage(const QString &text, DialogKind kind) { shown.append({kind, text, {}}); }

bool ScriptedDialogs::MessageYesNo(const QString &text, DefaultButton defaultButton)
{
    shown.append({DialogKind::Question, text, {}, defaultButton});
    return TakeAnswer(text, QMetaType::Bool).toBool();
}

QString ScriptedDialogs::OpenFile(const FileDialogOptions &options)
{
    shown.append({DialogKind::OpenFile, options.title, options});
    return TakeAnswer(options.title, QMetaType::QString).toString();
}

QString ScriptedDialogs::SaveFile(const FileDialogOptions &options)
{
    shown.append({DialogKind::SaveFile, options.title, options});
    return TakeAnswer(options.title, QMetaType::QString).toString();
}

bool ScriptedDialogs::WaitWithCancel(const QString &text, const std::function<bool()> &done)
{
    waited.append(text);
    const WaitAnswer answer = waitAnswers_.isEmpty() ? WaitAnswer{false, {}} : waitAnswers_.takeFirst();
    if (answer.whileShown)
        answer.whileShown();
    if (answer.cancel)
        return false;
    while (!done()) {
    }
    return true;
}

} // namespace vcl
