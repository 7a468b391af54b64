/*
 * Builds a fixed-size dialog from a framed label and an OK button, all placed by pixel coordinates
 * without a layout. The label starts empty and gets its text through SetVersion.
 */
#include "dialogs/fAbout.h"

#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

TFmAboutBox::TFmAboutBox(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QString::fromUtf8("О программе"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(298, 213);

    Panel = new QFrame(this);
    Panel->setGeometry(8, 8, 281, 161);
    // A lowered outer bevel around a raised inner one: an etched edge.
    Panel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Panel->setLineWidth(1);
    Panel->setMidLineWidth(0);

    Version = new QLabel(Panel);
    // A copy of the dialog's font, so setFont has to come first; the pixel size then replaces the
    // 8 points.
    QFont bold = font();
    bold.setBold(true);
    bold.setPixelSize(13);
    Version->setFont(bold);
    Version->move(8, 44);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setGeometry(115, 180, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // Centred on the screen rather than on the owner.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFmAboutBox::SetVersion(const QString& text) {
    Version->setText(text);
    // No layout resizes the label, so without this a longer text would be clipped.
    Version->adjustSize();
}
