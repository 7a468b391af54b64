// Writes pictures of the goods grid (with its filter drop-down, header menu,
// custom filter dialog, grouping and filter builder) and of the check wizard's
// pages and the registration editor, for a person to look at; it checks nothing.
//   vostrel_render_looks <output dir>
// Everything runs offscreen against the demo terminal of a simulator on
// 127.0.0.1, reached through a config.ini in a temporary folder.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>
#include <memory>

#include "core/uGoodsTable.h"
#include "core/uParams.h"
#include "device/uScanDevices.h"
#include "fMain.h"
#include "platform/AppFont.h"
#include "platform/Dialogs.h"
#include "platform/grid/FilterBuilder.h"
#include "platform/grid/GridFilterPopup.h"
#include "platform/grid/GridView.h"
#include "termsim/Simulator.h"
#include "wizard/fRegEdit.h"
#include "wizard/fValidation.h"
#include "wizard/fValidationUsers.h"

namespace {

// Literals here are UTF-8 bytes, and fromUtf8 copies them into the returned string, so a pointer
// into a temporary QByteArray may be passed as long as it lives through the call.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// No message box may wait for a click while pictures are taken.
struct SilentDialogs : platform::DialogProvider {
    void ShowMessage(QWidget*, const QString& text) override {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
    }
    // Answers No whatever buttons were offered, so a question raised while a form is being driven
    // never takes its Yes branch.
    QMessageBox::StandardButton Ask(QWidget*, const QString&, const QString&, QMessageBox::StandardButtons) override {
        return QMessageBox::No;
    }
    // Returns false and leaves the caller's string untouched. The two file name queries below
    // likewise give back an empty name.
    bool InputQuery(QWidget*, const QString&, const QString&, QString&) override { return false; }
    QString OpenFileName(QWidget*, const platform::FileDialogOptions&) override { return {}; }
    QString SaveFileName(QWidget*, const platform::FileDialogOptions&) override { return {}; }
};

GoodsRow Goods(const char* intcode, const char* name, int dept, double price) {
    GoodsRow r;
    r.intcode = U(intcode);
    r.name = U(name);
    r.dept = dept;
    r.price = price;
    return r;
}

// Pending events are handled before the grab, so layout and repaint work queued by show() or by a
// model change gets into the picture. The widget is drawn into a pixmap rather than read from a
// screen, which is why this works offscreen. An existing picture of the same name is overwritten.
bool Save(QWidget& widget, const QDir& out, const QString& name) {
    QApplication::processEvents();
    const bool ok = widget.grab().save(out.filePath(name));
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(out.filePath(name)));
    return ok;
}

bool RenderGrid(const QDir& out) {
    TFmMain w;
    w.dsMemTable->AppendRow(Goods("3", "Хлеб", 1, 30.0));
    w.dsMemTable->AppendRow(Goods("1", "Молоко", 2, 75.5));
    w.dsMemTable->AppendRow(Goods("2", "", 1, 10.0));
    w.dsMemTable->AppendRow(Goods("4", "Хлеб", 3, 31.0));
    w.resize(760, 420);
    w.show();
    auto* filter = qobject_cast<platform::GridFilterModel*>(w.dsDataSource);
    // Of the four rows, "3" and "2" are in department 1 and stay visible; "2" has an empty name,
    // so the sorted name column shows a blank cell too.
    filter->SetColumnFilter(FieldDept, platform::GridColumnFilter{{{platform::GridFilterOp::Equals, U("1")}}, false});
    w.uiView->SortBy(FieldName, Qt::AscendingOrder);
    bool ok = Save(w, out, QStringLiteral("grid_main.png"));
    // The &= operator does not short-circuit: after one failed save the remaining pictures are
    // still attempted, and the failure is kept in ok.
    ok &= Save(*w.uiView->horizontalHeader(), out, QStringLiteral("grid_hdr.png"));

    platform::GridFilterPopup* popup = w.uiView->ShowFilterPopup(FieldName);
    ok &= Save(*popup, out, QStringLiteral("grid_dropdown.png"));
    popup->close();

    // The menu is a local with w as parent. Being declared after w it is destroyed first, so w
    // never tries to delete it; the dialog below relies on the same order.
    QMenu header(&w);
    w.uiView->FillHeaderMenu(header, FieldName);
    // popup() returns at once, where exec() would block until somebody picked an entry. The dialog
    // below uses show() for the same reason.
    header.popup(w.mapToGlobal(QPoint(100, 100)));
    ok &= Save(header, out, QStringLiteral("grid_header.png"));
    header.close();

    platform::GridCustomFilterDialog dialog(U("Наименование"), filter->ColumnType(FieldName),
                                            filter->DistinctValues(FieldName), platform::GridColumnFilter{}, &w);
    dialog.show();
    ok &= Save(dialog, out, QStringLiteral("grid_custom.png"));
    return ok;
}

// The goods grid grouped by department, with group footers and a footer sum
// of prices, one group collapsed.
bool RenderGrouped(const QDir& out) {
    TFmMain w;
    QVector<GoodsRow> rows;
    const char* names[] = {"Хлеб", "Молоко", "Соль", "Чай", "Сок", "Сахар", "Масло", "Кефир", "Сыр", "Рис"};
    for (int i = 0; i < 10; ++i)
        rows.append(Goods(QByteArray::number(i + 1).constData(), names[i], 1 + i % 3, 10.5 * (i + 1)));
    w.dsMemTable->SetRows(rows);
    w.resize(760, 520);
    w.show();
    bool ok = Save(w, out, QStringLiteral("grouping_box.png"));  // the empty box with its caption
    platform::GridView* view = w.uiView;
    view->AddGroupColumn(FieldDept);
    view->SortBy(FieldName, Qt::AscendingOrder);
    view->SetFooterVisible(true);
    view->SetSummary(FieldPrice, platform::GridSummaryKind::Sum);
    view->SetGroupFootersVisible(true);
    view->GroupModel()->SetGroupSummary(FieldPrice, platform::GridSummaryKind::Sum);
    // The group row is found by its caption, which ends in the number of goods, so changing the
    // row count or the department formula above means changing this text too. Without a match
    // nothing collapses and no error is reported. rowCount() is read on each pass because
    // collapsing a group can change it.
    for (int r = 0; r < view->model()->rowCount(); ++r)
        if (view->model()->index(r, 0).data().toString() == U("Отдел : 3 (3)")) view->SetGroupExpanded(r, false);
    ok &= Save(w, out, QStringLiteral("grouped.png"));
    return ok;
}

// A missing entry leaves the box as it was and is reported on stderr, so a renamed caption shows
// up as a failed run.
bool Choose(QComboBox* box, const char* text) {
    const int index = box->findText(U(text));
    if (index < 0) {
        std::fprintf(stderr, "no entry %s\n", text);
        return false;
    }
    box->setCurrentIndex(index);
    return true;
}

bool SetCondition(platform::GridFilterBuilder& b, QTreeWidgetItem* item, const char* column, const char* op,
                  const char* value) {
    platform::GridConditionEditor* editor = b.ConditionEditor(item);
    // The operator is looked up only after the column has been chosen; keep that order, as either
    // lookup failing ends the call before a value is entered.
    if (!editor || !Choose(editor->uiColumn, column) || !Choose(editor->uiOperator, op)) return false;
    editor->uiValue1->setEditText(U(value));
    return true;
}

// The filter builder with a nested group over 1999 goods, the filter bar it
// leaves, and the name drop-down over the whole catalogue.
bool RenderFilters(const QDir& out) {
    TFmMain w;
    QVector<GoodsRow> rows;
    for (int k = 1; k <= 1999; ++k)
        rows.append(Goods(QByteArray::number(k).constData(), QStringLiteral("Товар %1").arg(k).toUtf8().constData(),
                          1 + k % 16, 10.0 + k));
    w.dsMemTable->SetRows(rows);
    w.resize(900, 600);
    w.show();
    auto* filter = qobject_cast<platform::GridFilterModel*>(w.dsDataSource);
    filter->SetColumnFilter(FieldDept, platform::GridColumnFilter{{{platform::GridFilterOp::Equals, U("1")}}, false});

    platform::GridFilterBuilder b(filter, w.uiView->FilterBuilderColumns(), &w);
    b.uiTree->setCurrentItem(b.RootItem());
    bool ok = SetCondition(b, b.AddCondition(), "Наименование", "начинается с", "Товар 1");
    // The selection goes back to the root before the group is added; the two conditions after it
    // are added without selecting anything again.
    b.uiTree->setCurrentItem(b.RootItem());
    QTreeWidgetItem* group = b.AddGroup();
    ok &= Choose(b.GroupEditor(group)->uiKind, "НЕ ИЛИ");
    ok &= SetCondition(b, b.AddCondition(), "Цена", "больше", "1500");
    platform::GridConditionEditor* between = b.ConditionEditor(b.AddCondition());
    ok &= Choose(between->uiColumn, "Отдел") && Choose(between->uiOperator, "между");
    between->uiValue1->setEditText(QStringLiteral("5"));
    between->uiValue2->setEditText(QStringLiteral("9"));
    // Good 16 meets every part: department 1, a name starting with "Товар 1", a price of 26 that
    // is not above 1500, and a department outside 5 to 9. Good 1600 costs 1610, so the negated
    // group rejects it.
    b.ApplyFilter();
    b.resize(760, 380);
    b.show();
    ok &= Save(b, out, QStringLiteral("filter_builder.png"));
    b.hide();
    ok &= Save(w, out, QStringLiteral("filter_bar.png"));

    // Drops the department filter set at the start, then lets the grid catch up before the
    // drop-down is opened.
    filter->ClearColumnFilters();
    QApplication::processEvents();
    platform::GridFilterPopup* popup = w.uiView->ShowFilterPopup(FieldName);
    ok &= Save(*popup, out, QStringLiteral("name_dropdown.png"));
    // The drop-down over the grid, as the screen shows it.
    QImage screen = w.grab().toImage();
    {
        QPainter p(&screen);
        // Grabbing w does not include a separate popup window, so the popup is painted in at its
        // screen position converted to w's coordinates. The inner block ends the painter before
        // the image is saved.
        p.drawPixmap(w.mapFromGlobal(popup->pos()), popup->grab());
    }
    const QString overGrid = out.filePath(QStringLiteral("name_dropdown_over_grid.png"));
    const bool saved = screen.save(overGrid);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(overGrid));
    popup->close();
    return ok && saved;
}

bool RenderWizard(const QDir& out) {
    // Zero-based page positions; file names and messages add one, so the pictures are page4.png to
    // page9.png.
    enum { Company = 3, Users, Text = 6, Register = 8 };
    bool ok = true;
    for (int index = Company; index <= Register; ++index) {
        TFmValidation w;
        // Each picture starts from a new wizard and steps forward from its first page. A page that
        // refuses to advance leaves currentId() behind the expected one, and the function then
        // returns before the registration editor is drawn.
        for (int i = 1; i <= index; ++i) w.next();
        if (w.currentId() != w.pageIds().at(index)) {
            std::fprintf(stderr, "the wizard stopped before page %d\n", index + 1);
            return false;
        }
        if (index == Users) static_cast<TValidationUsersPage*>(w.CurrentPage())->uiDefUsersBtnClick();
        if (index == Text) w.CurrentPage()->SetSubtitle(U("Ошибка записи -21"));
        w.show();
        ok &= Save(w, out, QStringLiteral("page%1.png").arg(index + 1));
    }
    TFmRegEdit e(nullptr);
    FiscalEntry r;
    r.opcode = 193;
    r.day = 15;
    r.month = 3;
    r.year = 21;
    r.hour = 10;
    r.minute = 30;
    r.kktReg = "0004567890033887";
    r.orgInn = "7700123459";
    r.fdReg = "9999078900012345";
    r.taxCodes = 1;
    r.workMode = 4;
    e.SetRecord(r, "1234567", QDateTime(), QDateTime());
    e.show();
    ok &= Save(e, out, QStringLiteral("regedit.png"));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication is constructed, since that is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VostrelUtility2"));
    platform::InstallApplicationFont();
    // QApplication removes the options it recognises from argc and argv, so this counts only what
    // is left.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output dir>\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    termsim::Simulator sim;
    termsim::loadDemoImage(sim);
    // The port actually in use comes back from start() and goes into the settings file; 0 means
    // the start failed.
    const uint16_t port = sim.start(0);
    QTemporaryDir settings;
    if (port == 0 || !settings.isValid()) {
        std::fprintf(stderr, "the simulator or the settings folder did not start\n");
        return 1;
    }
    const QString config = settings.filePath(QStringLiteral("config.ini"));
    {
        // The block makes QFile close, and so flush, before LoadDeviceParams() runs.
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write("[device]\r\naddress=127.0.0.1\r\nport=" + QByteArray::number(port) + "\r\n");
    }
    SetConfigFileName(config);
    LoadDeviceParams();
    // Ends the run before any form is created if the loaded address is not the simulator's.
    if (DeviceAddress != QStringLiteral("127.0.0.1")) return 1;
    SilentDialogs dialogs;
    // The provider is a local of main, so it is unset again below before it goes out of scope.
    platform::SetDialogs(&dialogs);
    // The ping and broadcast hooks are answered here with loopback only, without touching the
    // network.
    SetPingHostFunction([](const QString& host) { return host == QStringLiteral("127.0.0.1"); });
    SetBroadcastAddressFunction([] { return QStringList{QStringLiteral("127.0.0.1")}; });

    // Stops at the first group of pictures that fails, so later groups are not drawn; the
    // simulator is stopped either way.
    const bool ok = RenderGrid(out) && RenderGrouped(out) && RenderFilters(out) && RenderWizard(out);
    platform::SetDialogs(nullptr);
    sim.stop();
    return ok ? 0 : 1;
}
