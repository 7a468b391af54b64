/*
 * Builds Qt layouts from pieces created without a parent, which get their owner once added to an
 * outer layout or window.
 */
#include "platform/Layouts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace platform {

QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> left, std::initializer_list<QWidget*> right) {
    auto* row = new QHBoxLayout;
    for (QWidget* w : left) row->addWidget(w);
    row->addStretch(1);
    for (QWidget* w : right) row->addWidget(w);
    return row;
}

QSplitter* LayOutListAndEditors(QWidget* window, QWidget* list, QWidget* editors, QPushButton* load, QPushButton* save,
                                const QList<int>& sizes) {
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(list);
    splitter->addWidget(editors);
    // Index 1 is the editors, so this relies on the list being added first.
    splitter->setStretchFactor(1, 1);
    if (!sizes.isEmpty()) splitter->setSizes(sizes);
    splitter->setChildrenCollapsible(false);

    auto* top = new QVBoxLayout(window);
    top->addWidget(splitter, 1);
    // With no right-hand widgets the stretch comes last and keeps both buttons at the left.
    top->addLayout(ButtonRow({load, save}));
    return splitter;
}

}  // namespace platform
