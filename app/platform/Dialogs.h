#pragma once
// Every message box, input query and file dialog of the program, and the bell
// of a refused entry, go through one provider, so tests install their own,
// never wait on a dialog and hear the bell.
#include <QMessageBox>
#include <QString>

class QWidget;

namespace platform {

struct FileDialogOptions {
    QString title;
    QString defaultSuffix;  // without the dot
    QString filter;         // "Текст (*.txt)|*.txt|Все файлы (*.*)|*.*"
    QString fileName;       // initial name
};

class DialogProvider {
public:
    virtual ~DialogProvider() = default;
    // A plain message with the application's title as caption.
    virtual void ShowMessage(QWidget* parent, const QString& text);
    // A message box with a caption and buttons; returns the button pressed.
    virtual QMessageBox::StandardButton Ask(QWidget* parent, const QString& text, const QString& caption,
                                            QMessageBox::StandardButtons buttons);
    // A one-line text query; false on Cancel. value holds the initial text and the answer.
    virtual bool InputQuery(QWidget* parent, const QString& caption, const QString& prompt, QString& value);
    // Existing file to open, or empty on Cancel.
    virtual QString OpenFileName(QWidget* parent, const FileDialogOptions& options);
    // File to save (no overwrite prompt), or empty on Cancel.
    virtual QString SaveFileName(QWidget* parent, const FileDialogOptions& options);
    // The bell: a field refused what the user typed or pasted.
    virtual void Bell(QWidget* field);
};

DialogProvider& Dialogs();
// Installs a provider (not owned); nullptr restores the real dialogs.
void SetDialogs(DialogProvider* provider);

// "A|*.a|B|*.b" as Qt's "A;;B" (the patterns are inside the descriptions).
QString QtFileFilter(const QString& vclFilter);

}  // namespace platform
