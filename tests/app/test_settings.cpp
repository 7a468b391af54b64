// The settings file: profile-file semantics of the INI layer, the current
// device and the saved-connection list, and the program's start-up with and
// without config.ini.
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

#include <functional>

#include "AppTestSupport.h"
#include "WindowTestSupport.h"
#include "core/IniFile.h"
#include "platform/Translations.h"
#include "settings/fConnectParams.h"

using namespace apptest;
using platform::IniFile;

namespace {

class Settings : public AppFixture {};

TEST_F(Settings, IniKeepsFileOrderAndIgnoresCase) {
    // The spaces around the key and value, the mixed case, the comment and the blank line are all
    // deliberate: reading must see through them, and the later write must keep them.
    WriteAll(ConfigPath(),
             "; note\r\n[Device]\r\n Address = 10.0.0.9 \r\nPORT=0x1F90\r\n\r\n[connections]\r\nz=3\r\na=1\r\nm=2\r\n");
    IniFile ini(ConfigPath());
    EXPECT_EQ(ini.ReadString("device", "address", "x"), "10.0.0.9");
    // The prefix makes the value hexadecimal: 0x1F90 is 4096 + 3840 + 144 = 8080. A reader that
    // knew only decimal would fall back to the default of 1.
    EXPECT_EQ(ini.ReadInteger("DEVICE", "port", 1), 8080);
    // z, a, m is the order of the lines; a sorted container inside the reader would return a, m,
    // z.
    EXPECT_EQ(ini.ReadSection("CONNECTIONS"), QStringList({"z", "a", "m"}));
    EXPECT_EQ(ini.ReadString("missing", "address", "dflt"), "dflt");

    // A new key goes to the end of its section; other lines stay as they were.
    ini.WriteString("device", "extra", "a,b \"c\"");
    // The comma and quotes come back exactly as given, with no quoting or list splitting applied
    // to the value.
    EXPECT_EQ(ini.ReadString("device", "extra", ""), "a,b \"c\"");
    // The new line must come straight after PORT, ahead of the blank line that closes the section,
    // and the untouched lines keep even their odd spacing.
    const QByteArray text = ReadAll(ConfigPath());
    EXPECT_TRUE(text.startsWith("; note\r\n[Device]\r\n Address = 10.0.0.9 \r\nPORT=0x1F90\r\nextra=a,b \"c\"\r\n"))
        << text.constData();
}

TEST_F(Settings, IniDuplicateKeysGiveTheFirstOnly) {
    WriteAll(ConfigPath(), "[connections]\r\nKey=1\r\nother=2\r\nkey=3\r\nKEY=4\r\n");
    IniFile ini(ConfigPath());
    // Key, key and KEY are one key, since case is ignored. It is listed once, with the spelling
    // and in the place of its first appearance.
    EXPECT_EQ(ini.ReadSection("connections"), QStringList({"Key", "other"}));
    EXPECT_EQ(ini.ReadString("connections", "kEy", ""), "1");
}

TEST_F(Settings, IniIntegerReading) {
    // The ok flag is the parser's verdict on the whole text: blanks around the number are
    // accepted, while trailing letters, a bare 0x and an empty text are refused. Values must fit a
    // 32-bit int, so 2147483648, one more than its maximum, is refused rather than wrapped.
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"9000", true, 9000}, {" 42 ", true, 42},       {"0x10", true, 16}, {"-7", true, -7},
        {"", false, 0},       {"12a", false, 0},        {"0x", false, 0},   {"99999999999", false, 0},
        {"-0x10", true, -16}, {"2147483648", false, 0},
    };
    for (const Case& c : cases) {
        int v = 0;
        EXPECT_EQ(platform::ParseIniInteger(c.text, v), c.ok) << c.text;
        // For refused text only the verdict is checked; what the parser leaves in the output is
        // not part of the contract tested here.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST_F(Settings, IniKeyRepeatedInASectionIsListedOnceWithItsFirstValue) {
    // Here the repeat has the same spelling and is separated from the first by another key, so
    // comparing neighbouring lines would not find it.
    WriteAll(ConfigPath(), "[connections]\r\nz=3\r\na=1\r\nz=9\r\n");
    IniFile ini(ConfigPath());
    EXPECT_EQ(ini.ReadSection("connections"), QStringList({"z", "a"}));
    EXPECT_EQ(ini.ReadString("connections", "z", ""), "3");
}

TEST_F(Settings, RefusedWriteRaisesUnableToWrite) {
    const QString path = dir.filePath("no-such-folder/config.ini");
    // Opening a path whose folder does not exist raises nothing; the error comes only from the
    // write.
    IniFile ini(path);
    try {
        ini.WriteString("device", "address", "1.2.3.4");
        // Reached only if the write returned normally, so a save that is silently lost fails the
        // test.
        FAIL() << "no error";
    } catch (const platform::IniFileError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Unable to write to " + path);
    }
}

TEST_F(Settings, StartWithoutFileKeepsDefaultsAndWritesNothing) {
    {
        // The inner block destroys the window before the file is looked for, so a save made while
        // closing would be caught as well as one made at start-up.
        TFmMain w;  // no device action runs, so the default address is never contacted
        EXPECT_EQ(DeviceAddress, "192.168.0.115");
        EXPECT_EQ(DevicePort, 8080);
        EXPECT_TRUE(w.cmConnect->actions().isEmpty());
        EXPECT_EQ(w.windowTitle(), "Vostrel Utility v3.0.34 [ 192.168.0.115 : 8080 ]");
    }
    EXPECT_FALSE(QFileInfo::exists(ConfigPath()));
}

TEST_F(Settings, GarbageFileGivesDefaults) {
    WriteAll(ConfigPath(),
             QByteArray("\x00\xff[device\r\nport=abc\r\n=x\r\n[device]\r\nport=\xd0\xff\r\n\x01\x02", 40));
    TFmMain w;
    EXPECT_EQ(DeviceAddress, "192.168.0.115");
    EXPECT_EQ(DevicePort, 8080);
    EXPECT_TRUE(w.cmConnect->actions().isEmpty());
}

TEST_F(Settings, PortIsWrittenBackUnchangedWhenADeviceIsPicked) {
    // The helper writes the simulator's port; the next statement swaps it for 9000, a value that
    // differs from the default 8080 and so shows whether the port survives.
    WriteLoopbackConfig("[connections]\r\nconnection1=127.0.0.1 (5)\r\n");
    WriteAll(ConfigPath(),
             ReadAll(ConfigPath()).replace(QByteArray("port=") + QByteArray::number(sim.port()), "port=9000"));
    auto w = NewMain();
    EXPECT_EQ(DevicePort, 9000);
    // Replaces the real ping, so the picked device counts as reachable without any network
    // traffic.
    SetPingHostFunction([](const QString&) { return true; });
    // Picking saves the whole current device, address and port together. The address is the part
    // of the menu text before the bracketed number, as the last check shows.
    w->OnConnect(w->cmConnect->actions().at(0));
    IniFile ini(ConfigPath());
    EXPECT_EQ(ini.ReadString("device", "port", ""), "9000");
    EXPECT_EQ(ini.ReadString("device", "address", ""), "127.0.0.1");
}

TEST_F(Settings, ConnectionsReadInFileOrderAndRewrittenNumbered) {
    WriteAll(ConfigPath(), "[connections]\r\na=10.0.0.1 (1)\r\nconnection7=10.0.0.2 (2)\r\n[other]\r\nk=v\r\n");
    QStringList list;
    // Only the values and their order are used; the key names a and connection7 play no part, and
    // saving replaces them with connection1 and connection2.
    LoadConnections(list);
    EXPECT_EQ(list, QStringList({"10.0.0.1 (1)", "10.0.0.2 (2)"}));

    SaveConnections(list);
    IniFile ini(ConfigPath());
    EXPECT_EQ(ini.ReadSection("connections"), QStringList({"connection1", "connection2"}));
    EXPECT_EQ(ini.ReadString("connections", "connection2", ""), "10.0.0.2 (2)");
    EXPECT_EQ(ini.ReadString("other", "k", ""), "v");

    // An empty list removes the section together with its header, rather than leaving an empty
    // [connections] behind.
    SaveConnections({});
    // A new IniFile reads the disk again, so the check does not rest on what the earlier object
    // still holds.
    EXPECT_FALSE(IniFile(ConfigPath()).SectionExists("connections"));
    EXPECT_FALSE(ReadAll(ConfigPath()).contains("connections"));
}

TEST_F(Settings, PortOutsideTheTcpRangeKeepsTheCurrentPort) {
    struct Case {
        const char* text;
        int port;
    } cases[] = {
        {"1", 1},          {"65535", 65535}, {"0xFFFF", 65535}, {"0", 8080},          {"65536", 8080},
        {"0x10000", 8080}, {"-1", 8080},     {"-8080", 8080},   {"2147483647", 8080},
    };
    for (const Case& c : cases) {
        // Reset for each row, because a refused port leaves the current one in place: after the
        // row for 0xFFFF, the row for 0 would otherwise find 65535 instead of 8080.
        DevicePort = 8080;
        WriteAll(ConfigPath(), QByteArray("[device]\r\nport=") + c.text + "\r\n");
        // Only 1 to 65535 is accepted. 65536 has to be refused as a whole number before any
        // narrowing to 16 bits, which would turn it into 0, and 0x10000 is the same value in
        // hexadecimal.
        LoadDeviceParams();
        EXPECT_EQ(DevicePort, c.port) << c.text;
    }
}

TEST_F(Settings, SavedConnectionsAreRewrittenWholeWithOtherSectionsKept) {
    WriteAll(ConfigPath(),
             "[device]\r\naddress=10.0.0.1\r\n[connections]\r\nconnection1=old (1)\r\n[other]\r\nk=v\r\n"
             "[Connections]\r\nconnection9=older (9)\r\n");
    // Section names ignore case, so both [connections] and [Connections] are dropped and one new
    // section is written at the end of the file. If the second stayed, its old device would return
    // with the next load.
    SaveConnections({"10.0.0.2 (2)", "10.0.0.3 (3)"});
    // The whole file is compared byte for byte, so a stray blank line or a changed line in another
    // section fails too.
    EXPECT_EQ(ReadAll(ConfigPath()),
              "[device]\r\naddress=10.0.0.1\r\n[other]\r\nk=v\r\n"
              "[connections]\r\nconnection1=10.0.0.2 (2)\r\nconnection2=10.0.0.3 (3)\r\n");
}

// Ways a settings file can exist and still not be read; each writes the file
// and returns its bytes.
struct UnreadableCase {
    const char* what;
    // Returns exactly what it put on disk, which lets the test prove later that not one byte
    // changed, whatever the case added to the content.
    std::function<QByteArray(const QString& path, const QByteArray& content)> make;
};

// The port differs from the default and one device is listed, so a reader that got through to this
// content would give itself away in both loads.
const QByteArray kSavedConnections =
    "[device]\r\naddress=127.0.0.1\r\nport=9000\r\n[connections]\r\nconnection1=127.0.0.1 (7)\r\n";

const UnreadableCase kUnreadable[] = {
    {"over the size cap",
     [](const QString& path, const QByteArray& content) {
         // The padding alone is as long as the cap, so the total exceeds it by the length of the
         // content. Semicolons make it one long comment line, which leaves size as the only reason
         // to refuse the file.
         const QByteArray bytes = content + QByteArray(platform::MaxIniFileBytes, ';');
         WriteAll(path, bytes);
         return bytes;
     }},
    {"cannot be opened",
     [](const QString& path, const QByteArray& content) {
         WriteAll(path, content);
         // An empty permission set takes every right away, even from the owner.
         QFile::setPermissions(path, QFileDevice::Permissions());
         return content;
     }},
};

// A file its user may not open: as the user, not as root, who opens any file.
TEST_F(Settings, FileThatExistsButCannotBeReadIsNeverRewritten) {
    RunAsOrdinaryUser(dir.path(), [this] {
        for (const UnreadableCase& c : kUnreadable) {
            SCOPED_TRACE(c.what);
            const QByteArray before = c.make(ConfigPath(), kSavedConnections);

            // Read as empty: the defaults stay.
            DevicePort = 8080;
            // The file says 9000, so a port still at 8080 shows that nothing was taken from it.
            LoadDeviceParams();
            EXPECT_EQ(DevicePort, 8080);
            QStringList list;
            LoadConnections(list);
            EXPECT_TRUE(list.isEmpty());

            // Every save refuses with its reason and leaves the file alone.
            const std::function<void()> saves[] = {
                [] { SaveConnections({}); },
                [] { SaveConnections({"127.0.0.2 (2)"}); },
                [] { SaveDeviceParams(); },
                [this] { IniFile(ConfigPath()).EraseSection("connections"); },
                [this] { IniFile(ConfigPath()).WriteString("device", "address", "127.0.0.3"); },
            };
            for (const auto& save : saves) {
                try {
                    save();
                    // ADD_FAILURE does not leave the function as FAIL would, so the remaining
                    // saves are still tried.
                    ADD_FAILURE() << "saved";
                } catch (const platform::IniFileUnreadError& e) {
                    // Only the start is compared: the fixed wording and the path. The rest of the
                    // message gives the reason, which differs between the cases.
                    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
                        QString::fromUtf8("Не удалось прочитать файл настроек ") +
                        QDir::toNativeSeparators(ConfigPath())))
                        << e.what();
                }
            }

            // The connection settings window loads the empty list and says why it keeps the file.
            delete new TFmConnectParams(nullptr);
            ASSERT_EQ(dialogs.messages.size(), 1);
            EXPECT_TRUE(dialogs.messages[0].startsWith(QString::fromUtf8("Не удалось прочитать файл настроек")));
            // Emptied so that the next case can again expect exactly one message.
            dialogs.messages.clear();

            // The owner's rights have to come back before the test can read the file and compare
            // it.
            QFile::setPermissions(ConfigPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both arrays on failure,
            // and one of them is larger than the size cap.
            EXPECT_TRUE(ReadAll(ConfigPath()) == before);
        }
    });
}

TEST_F(Settings, ListReadFromAnUnreadableFileIsNotSavedAfterTheFileComesBack) {
    // The oversized case depends on length and not on permissions, so this test works for any
    // user, root included.
    kUnreadable[0].make(ConfigPath(), kSavedConnections);
    QStringList list;
    LoadConnections(list);
    ASSERT_TRUE(list.isEmpty());

    WriteAll(ConfigPath(), kSavedConnections);  // readable again, the list in hand is still the empty one
    // The failed load is remembered, and saving is refused even though the file could be read now.
    // Writing the empty list in hand would delete the one device the user had saved.
    EXPECT_THROW(SaveConnections(list), platform::IniFileUnreadError);
    EXPECT_EQ(ReadAll(ConfigPath()), kSavedConnections);

    // A load that succeeds lifts the refusal. After it an empty list is a real choice by the user,
    // and saving it removes the section.
    LoadConnections(list);
    EXPECT_EQ(list, QStringList{"127.0.0.1 (7)"});
    SaveConnections({});
    EXPECT_FALSE(ReadAll(ConfigPath()).contains("connections"));
}

// A settings file with 80 saved devices, a few KiB.
QByteArray EightyDevices() {
    QByteArray text = "[device]\r\naddress=127.0.0.1\r\nport=9000\r\n[connections]\r\n";
    for (int i = 1; i <= 80; ++i)
        text += "connection" + QByteArray::number(i) + "=127.0.1." + QByteArray::number(i) + " (00106703" +
                QByteArray::number(400 + i) + ")\r\n";
    return text;
}

// What a save throws, empty when it throws nothing.
QString SaveError(const std::function<void()>& save) {
    try {
        save();
    } catch (const std::exception& e) {
        // Reduces the exception to its text, so callers can compare success and failure in the
        // same way; anything not derived from std::exception passes through.
        return QString::fromUtf8(e.what());
    }
    return QString();
}

TEST_F(Settings, WriteStoppedPartWayLeavesTheOldFileWhole) {
    const struct {
        const char* what;
        // Both saves go through the same interruption: one changes the list and the other a single
        // line. Neither may leave a shortened file, however small the change.
        std::function<void()> save;
    } cases[] = {
        {"the saved list, one device less",
         [] {
             QStringList list;
             LoadConnections(list);
             list.removeFirst();
             SaveConnections(list);
         }},
        {"the current device",
         [] {
             DeviceAddress = QStringLiteral("127.0.1.7");
             SaveDeviceParams();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray before = EightyDevices();
        // The file must be much longer than the 1024 bytes let through below, or the save would
        // finish and nothing would have been interrupted.
        ASSERT_GT(before.size(), 3000);
        WriteAll(ConfigPath(), before);
        QString error;
        // The limit covers the save alone. Preparing the file before it and reading it back
        // afterwards run without the limit.
        apptest::WithWritesStoppedAt(1024, [&] { error = SaveError(c.save); });
        EXPECT_EQ(error.toStdString(), ("Unable to write to " + ConfigPath()).toStdString());
        // Writing straight over the old file would leave about 1024 bytes here, so the size is
        // added to the message.
        EXPECT_TRUE(ReadAll(ConfigPath()) == before) << ReadAll(ConfigPath()).size() << " bytes left";
        QStringList list;
        LoadConnections(list);
        // The old list is complete, including the device the first case tried to drop.
        EXPECT_EQ(list.size(), 80);
        // No temporary file is left beside it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"config.ini"});
    }
}

// Where config.ini can lie; each makes it, with `content`, at `path`.
struct PlaceCase {
    const char* what;
    std::function<void(const QString& path, const QByteArray& content)> make;
    bool written;  // false: refused with "Unable to write to" and left as it was
};

// As the user, not as root, who writes anywhere.
TEST_F(Settings, SaveReplacesTheFileWhereItLiesOrLeavesItAsItWas) {
    const QString folder = Path("program");
    const QString elsewhere = Path("elsewhere/real.ini");
    // With read and execute only, the folder can be entered and its files opened, but no entry can
    // be created, renamed or deleted in it. That rules out saving through a temporary file.
    const auto readOnlyFolder = [folder] {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    };
    // Together the rows separate two rights: whether the file itself may be written decides if the
    // save succeeds, while the folder's right only decides how it can be carried out.
    const PlaceCase cases[] = {
        {"a file only its owner reads and writes",
         [](const QString& path, const QByteArray& content) {
             WriteAll(path, content);
             QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
         },
         true},
        {"a link to a file elsewhere",
         [&](const QString& path, const QByteArray& content) {
             WriteAll(elsewhere, content);
             QFile::link(elsewhere, path);
         },
         true},
        {"a read-only file",
         [](const QString& path, const QByteArray& content) {
             WriteAll(path, content);
             QFile::setPermissions(path, QFileDevice::ReadOwner);
         },
         false},
        // No temporary file can be made beside it: it is written in place.
        {"a file in a folder that cannot be written",
         [&](const QString& path, const QByteArray& content) {
             WriteAll(path, content);
             readOnlyFolder();
         },
         true},
        {"a read-only file in a folder that cannot be written",
         [&](const QString& path, const QByteArray& content) {
             WriteAll(path, content);
             QFile::setPermissions(path, QFileDevice::ReadOwner);
             readOnlyFolder();
         },
         false},
    };
    const QString path = folder + "/config.ini";
    SetConfigFileName(path);
    // Runs under an ordinary account because permission bits do not hold root back, and the
    // refused cases would then succeed.
    RunAsOrdinaryUser(dir.path(), [&] {
        for (const PlaceCase& c : cases) {
            SCOPED_TRACE(c.what);
            QDir(dir.path()).mkpath("program");
            QDir(dir.path()).mkpath("elsewhere");
            c.make(path, kSavedConnections);
            const QFileInfo before(path);
            // canonicalFilePath follows a link, so for the linked case this is the mode of the
            // real file. It is taken before the save, as a replaced file could come back with
            // default permissions.
            const QFile::Permissions permissions = QFileInfo(before.canonicalFilePath()).permissions();

            const QString error = SaveError([] { SaveConnections({"127.0.0.2 (2)"}); });
            // Given back straight after the save, whatever its outcome, so that the folder can be
            // removed at the end of the pass.
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            const QFileInfo after(path);
            // A save that replaced the path itself would turn a link into a plain file and leave
            // the real one with the old content.
            EXPECT_EQ(after.isSymLink(), before.isSymLink());
            EXPECT_EQ(QFileInfo(after.canonicalFilePath()).permissions(), permissions);
            if (c.written) {
                EXPECT_EQ(error.toStdString(), "");
                QStringList list;
                LoadConnections(list);
                EXPECT_EQ(list, QStringList{"127.0.0.2 (2)"});
            } else {
                EXPECT_EQ(error.toStdString(), ("Unable to write to " + path).toStdString());
                QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                // A refused save has to leave the content identical, and not just readable.
                EXPECT_EQ(ReadAll(path), kSavedConnections);
            }
            // Checked after success and refusal alike: no temporary or backup file may stay,
            // hidden ones included.
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"config.ini"});
            // Each case starts from an empty folder, so a link or a read-only file from one row
            // cannot affect the next.
            QDir(folder).removeRecursively();
            QDir(Path("elsewhere")).removeRecursively();
        }
    });
}

TEST_F(Settings, SavingAnEmptyListWithoutFileWritesNothing) {
    SaveConnections({});
    EXPECT_FALSE(QFileInfo::exists(ConfigPath()));
}

TEST_F(Settings, CheckModeCodeDefaultsTo5927) {
    EXPECT_EQ(LoadCheckModeCode(), "5927");
    WriteAll(ConfigPath(), "[service]\r\nCheckModeCode=1234\r\n");
    EXPECT_EQ(LoadCheckModeCode(), "1234");
    // A key that is present but empty counts as missing and gives the default, not an empty code.
    WriteAll(ConfigPath(), "[service]\r\nCheckModeCode=\r\n");
    EXPECT_EQ(LoadCheckModeCode(), "5927");
}

// ---- the windows save where the file may be written -------------------------------

// The entry `text` of the popup menu open now, clicked.
void ClickMenuEntry(const QString& text) {
    // The menu must already be open when this is called; it is found as the application's active
    // popup and not passed in.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no menu open";
    for (QAction* a : menu->actions())
        if (a->text() == text) {
            // A real click at the entry's position takes the same route as the user's, including
            // closing the menu, which triggering the action directly would skip.
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center());
            // Returns at once, both to skip the failure below and because the click may have
            // changed the menu being walked through.
            return;
        }
    FAIL() << "no entry " << text.toStdString();
}

// A device picked under the main window's "Подключить...".
void PickDevice(TFmMain& w, const QString& entry) {
    QMenuBar* bar = w.menuBar();
    // Menus in the bar have no widgets of their own, so the click goes to the bar at the rectangle
    // of the menu's action.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(w.cmConnect->menuAction()).center());
    ClickMenuEntry(entry);
}

// A device removed in "Настройка подключения", opened by the main window's
// "Настройки": a click on its line, "Удалить" of the list's menu, and the
// window closed.
void RemoveDevice(TFmMain& w, const QString& entry) {
    QMenuBar* bar = w.menuBar();
    // The settings window is modal and holds up the click that opened it, so the steps inside it
    // are passed as a second function that runs while it is open.
    const int shown = RunWithModal(
        [&] { QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(w.cmParams).center()); },
        [&](QWidget* modal) {
            auto* form = qobject_cast<TFmConnectParams*>(modal);
            ASSERT_NE(form, nullptr);
            const QList<QListWidgetItem*> lines = form->uiAddrList->findItems(entry, Qt::MatchExactly);
            // The text must match exactly one line; with none or several, the click below would
            // have no definite target.
            ASSERT_EQ(lines.size(), 1);
            // Item rectangles are given in the viewport's coordinates, so the mouse events go to
            // the viewport and not to the list widget around it.
            QWidget* rows = form->uiAddrList->viewport();
            const QPoint at = form->uiAddrList->visualItemRect(lines[0]).center();
            QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, at);
            // The left click only selects the line; the request for the context menu is built by
            // hand at the same point.
            QContextMenuEvent request(QContextMenuEvent::Mouse, at, rows->mapToGlobal(at));
            // sendEvent returns after the event has been handled, so the menu is already open when
            // its entry is looked up on the next line.
            QApplication::sendEvent(rows, &request);
            ClickMenuEntry(QString::fromUtf8("Удалить"));
        });
    // The checks inside the window run only if it opened, so a window that never appeared has to
    // fail here.
    EXPECT_EQ(shown, 1);
}

QStringList MenuEntries(const QMenu* menu) {
    QStringList entries;
    for (const QAction* a : menu->actions()) entries << a->text();
    return entries;
}

// A program folder an administrator set up: config.ini in a folder the user
// may not write, that he may write himself or not.
TEST_F(Settings, DevicePickedOrRemovedIsSavedWhereTheFileMayBeWritten) {
    const struct {
        const char* what;
        bool folderWritable;
        bool fileWritable;
        bool writesStopped;  // part-way, as on a full disk
        bool saved;          // else refused with "Unable to write to" and the file left as it was
    } cases[] = {
        {"a file he may write in a folder he may not", false, true, false, true},
        {"a read-only file in that folder", false, false, false, false},
        {"a folder he may write, the write stopped part-way", true, true, true, false},
    };
    const QString folder = Path("program");
    const QString path = folder + "/config.ini";
    RunAsOrdinaryUser(dir.path(), [&] {
        // The simulator must be running before the files are written, because its port goes into
        // the text of each case.
        const uint16_t port = sim.start();
        ASSERT_NE(port, 0);
        SetConfigFileName(path);
        SetPingHostFunction([](const QString&) { return true; });
        // More than the stopped write lets through.
        const QByteArray before = "[device]\r\naddress=127.0.0.1\r\nport=" + QByteArray::number(port) +
                                  "\r\n[notes]\r\ntext=" + QByteArray(2000, 'x') +
                                  "\r\n[connections]\r\nconnection1=127.0.0.2 (2)\r\nconnection2=127.0.0.3 (3)\r\n";
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            dialogs.messages.clear();
            QDir(dir.path()).mkpath("program");
            WriteAll(path, before);
            // The order matters: the file is written while everything is still writable, then the
            // rights are withdrawn. Once the folder is closed, no file could be created in it.
            if (!c.fileWritable) QFile::setPermissions(path, QFileDevice::ReadOwner);
            if (!c.folderWritable) QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            const QString refused = "Unable to write to " + path;

            auto w = NewMain();
            w->show();
            // The clicks are aimed at positions in the window, which are settled only once it is
            // on screen.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
            ASSERT_EQ(MenuEntries(w->cmConnect), QStringList({"127.0.0.2 (2)", "127.0.0.3 (3)"}));
            // Puts the limit around the gesture only, so starting the window and reading the
            // results are not affected by it.
            const auto act = [&](const std::function<void()>& gesture) {
                if (c.writesStopped)
                    WithWritesStoppedAt(1024, gesture);
                else
                    gesture();
            };

            act([&] { PickDevice(*w, "127.0.0.2 (2)"); });
            if (c.saved) {
                EXPECT_EQ(dialogs.messages.join(" | ").toStdString(), "");
                // The device in memory and the one on disk change together: picked and saved, both
                // are 127.0.0.2.
                EXPECT_EQ(DeviceAddress, "127.0.0.2");
                EXPECT_EQ(IniFile(path).ReadString("device", "address", "").toStdString(), "127.0.0.2");
            } else {
                EXPECT_EQ(dialogs.messages.join(" | ").toStdString(), refused.toStdString());
                // A refused save also undoes the choice in memory, so the program keeps working
                // with the device the file names and not with one that would be gone after a
                // restart.
                EXPECT_EQ(DeviceAddress, "127.0.0.1");
                EXPECT_TRUE(ReadAll(path) == before);
            }

            dialogs.messages.clear();
            // The same window goes on from the pick to the removal, so a refusal of the first must
            // not stop the second from being tried and reported by itself.
            act([&] { RemoveDevice(*w, "127.0.0.3 (3)"); });
            QStringList saved;
            LoadConnections(saved);
            if (c.saved) {
                EXPECT_EQ(dialogs.messages.join(" | ").toStdString(), "");
                EXPECT_EQ(saved.join(" | ").toStdString(), "127.0.0.2 (2)");
                // The menu is rebuilt from the new list, without a restart of the program.
                EXPECT_EQ(MenuEntries(w->cmConnect).join(" | ").toStdString(), "127.0.0.2 (2)");
                // The section that has nothing to do with devices survives both saves.
                EXPECT_TRUE(ReadAll(path).contains("[notes]\r\ntext=xxx"));
            } else {
                EXPECT_EQ(dialogs.messages.join(" | ").toStdString(), refused.toStdString());
                EXPECT_TRUE(ReadAll(path) == before) << ReadAll(path).size() << " bytes";
                // With the removal refused, the menu must still offer both devices, in step with
                // the file.
                EXPECT_EQ(MenuEntries(w->cmConnect).join(" | ").toStdString(), "127.0.0.2 (2) | 127.0.0.3 (3)");
            }
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"config.ini"});

            // The window goes before its folder does, so nothing of this case is still open when
            // the next one writes a new file at the same path.
            w.reset();
            // Back to the address that the next case's file starts with; the address is global and
            // outlives the window.
            DeviceAddress = QStringLiteral("127.0.0.1");
            // The folder has to be writable again, or its entries could not be deleted and the
            // next case would start with the old file.
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QDir(folder).removeRecursively();
        }
    });
}

}  // namespace

namespace {

TEST(Translations, QtDialogsSpeakRussian) {
    // The translator goes to the running application before the box below is built, since a button
    // box takes its standard captions when it creates the buttons.
    ASSERT_TRUE(platform::InstallRussianTranslator(*QCoreApplication::instance()));
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("Отмена"));
    // The ampersand marks a keyboard shortcut and is not part of the visible word, so it is
    // removed before the comparison.
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')), QString::fromUtf8("Да"));
}

}  // namespace
