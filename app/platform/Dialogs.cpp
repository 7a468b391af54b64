/*
 * Shows message boxes, text queries, file dialogs and the beep through virtual methods of one
 * provider object. Callers get it from Dialogs(), which returns the installed provider or, while
 * none is installed, a built-in one that opens real Qt dialogs. The installed pointer is global,
 * neither owned nor locked, so whoever installs a provider must keep it alive until SetDialogs is
 * called again.
 */
#include "platform/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>

#include <memory>

namespace platform {
namespace {

DialogProvider* gProvider = nullptr;

QString ApplicationTitle() {
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

// The caller owns the result. Both callers hold it in a unique_ptr and read the selected files
// after exec(), so closing must not delete it.
QFileDialog* MakeFileDialog(QWidget* parent, const FileDialogOptions& options) {
    auto* dlg = new QFileDialog(parent, options.title);
    dlg->setAttribute(Qt::WA_DeleteOnClose, false);
    dlg->setNameFilter(QtFileFilter(options.filter));
    dlg->setDefaultSuffix(options.defaultSuffix);
    if (!options.fileName.isEmpty()) dlg->selectFile(options.fileName);
    return dlg;
}

}  // namespace

QString QtFileFilter(const QString& vclFilter) {
    const QStringList parts = vclFilter.split(QLatin1Char('|'));
    QStringList out;
    // Descriptions stand at even positions, patterns at odd ones: "A|*.a|B|*.b" gives "A;;B". A
    // last description without a pattern is dropped, and an empty filter gives an empty result.
    for (int i = 0; i + 1 < parts.size(); i += 2) out.append(parts[i]);
    return out.join(QLatin1String(";;"));
}

void DialogProvider::ShowMessage(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, ApplicationTitle(), text);
}

QMessageBox::StandardButton DialogProvider::Ask(QWidget* parent, const QString& text, const QString& caption,
                                                QMessageBox::StandardButtons buttons) {
    return QMessageBox::question(parent, caption, text, buttons);
}

bool DialogProvider::InputQuery(QWidget* parent, const QString& caption, const QString& prompt, QString& value) {
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value, &ok);
    // Cancel leaves the caller's value as it was.
    if (ok) value = answer;
    return ok;
}

QString DialogProvider::OpenFileName(QWidget* parent, const FileDialogOptions& options) {
    std::unique_ptr<QFileDialog> dlg(MakeFileDialog(parent, options));
    dlg->setAcceptMode(QFileDialog::AcceptOpen);
    dlg->setFileMode(QFileDialog::ExistingFile);
    if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return {};
    return dlg->selectedFiles().first();
}

QString DialogProvider::SaveFileName(QWidget* parent, const FileDialogOptions& options) {
    std::unique_ptr<QFileDialog> dlg(MakeFileDialog(parent, options));
    dlg->setAcceptMode(QFileDialog::AcceptSave);
    dlg->setFileMode(QFileDialog::AnyFile);
    dlg->setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return {};
    return dlg->selectedFiles().first();
}

void DialogProvider::Bell(QWidget*) { QApplication::beep(); }

DialogProvider& Dialogs() {
    // Built at the first call and kept until the program ends.
    static DialogProvider real;
    return gProvider ? *gProvider : real;
}

void SetDialogs(DialogProvider* provider) { gProvider = provider; }

}  // namespace platform
