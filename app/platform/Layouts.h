#pragma once
// Layout pieces the settings windows share.
#include <QList>

#include <initializer_list>

class QHBoxLayout;
class QPushButton;
class QSplitter;
class QWidget;

namespace platform {

// A row of buttons: `left` from the left edge, a stretch, then `right`.
QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> left, std::initializer_list<QWidget*> right = {});

// The body of a list window: the list on the left and its editors on the
// right taking the extra width, neither collapsible, and the load and save
// buttons under both. `sizes` is the first split (empty: the widgets' own).
// Returns the splitter between the two.
QSplitter* LayOutListAndEditors(QWidget* window, QWidget* list, QWidget* editors, QPushButton* load, QPushButton* save,
                                const QList<int>& sizes = {});

}  // namespace platform
