#pragma once
// "Должности": the terminal's eight job titles, edited in place in a list.
// The main window reads the titles and hands them over; every device action
// of the window is one connection of its own.
#include <QString>
#include <QStringList>

#include "Vostrel_types.h"
#include "settings/fSettingsWindow.h"

class QPushButton;
class QTreeWidget;

constexpr int PositionCount = 8;
constexpr int PositionNameMaxLength = 15;

extern const char* const SPositionTooLong;  // "Длина наименования не должна превышать %d"

// The first row whose trimmed ANSI text exceeds the limit gives the message
// (with the limit in place of %d); empty when every row fits.
QString PositionsCheckMessage(const QStringList& captions);
// Rows 0..7 into records 0..7: each buffer of RecordStringBufferSize bytes
// zeroed and given the trimmed ANSI caption; missing rows give empty titles.
void ComposePositions(const QStringList& captions, _VostrelPosition* records);

class TFmPositions : public TSettingsWindow {
    Q_OBJECT
public:
    explicit TFmPositions(QWidget* owner);

    // The eight records the main window read.
    void SetData(const _VostrelPosition* records);
    // The rows' captions in order.
    QStringList Captions() const;

    QTreeWidget* uiPositionList = nullptr;
    QPushButton* uiLoad = nullptr;
    QPushButton* uiSave = nullptr;

public slots:
    void uiPositionListResize();
    void uiLoadClick();
    void uiSaveClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillControls(const _VostrelPosition* records);
    void LoadFromDevice();
    bool CheckValues();
    void SaveToDevice();
};
