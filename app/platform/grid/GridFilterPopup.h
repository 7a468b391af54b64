#pragma once
// The filter drop-down of a grid column: a popup list of bounded height that
// scrolls, the fixed entries "(All)", "(Custom...)", "(Blanks)", "(NonBlanks)"
// first, then the column's values in order; typing narrows the values.
#include <QAbstractListModel>
#include <QFrame>
#include <QStringList>
#include <QVector>

class QLineEdit;
class QListView;

namespace platform {

// The entries of a drop-down: the fixed ones, then the values that contain the
// typed text (any case).
class GridFilterListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { All, Custom, Blanks, NonBlanks, Value };
    static constexpr int FixedCount = 4;

    explicit GridFilterListModel(QStringList values, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void Narrow(const QString& text);
    Kind KindAt(int row) const;
    // The value at a row of the value kind, else empty.
    QString ValueAt(int row) const;
    // The row that shows the value, -1 when it is not shown.
    int RowOf(const QString& value) const;

private:
    QStringList FValues;
    QStringList FNumbers;  // each value as a typed number finds it
    QVector<int> FShown;   // indices into FValues
};

class GridFilterPopup : public QFrame {
    Q_OBJECT
public:
    // current: the value the column is filtered by now (empty: none).
    GridFilterPopup(const QStringList& values, const QString& current, QWidget* parent = nullptr);

    // Places the popup under a point (global) with at least the given width, on the screen.
    void ShowAt(const QPoint& below, int width);
    // The entries shown now, in order.
    QStringList ShownEntries() const;
    // Picks a shown entry and closes.
    void Activate(int row);
    // Rows the list shows at most before it scrolls.
    static constexpr int MaxVisibleRows = 16;

    QLineEdit* uiSearch = nullptr;
    QListView* uiList = nullptr;

signals:
    void Chosen(platform::GridFilterListModel::Kind kind, const QString& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    GridFilterListModel* FModel = nullptr;
};

}  // namespace platform
