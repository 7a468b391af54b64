#pragma once
// "О программе": the program's version in a small box.
#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;

class TFmAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TFmAboutBox(QWidget* owner);

    // The text of the label Version.
    void SetVersion(const QString& text);

    QFrame* Panel = nullptr;
    QLabel* Version = nullptr;
    QPushButton* OKButton = nullptr;
};
