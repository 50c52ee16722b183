// The save dialog driven for real, offscreen: the name field, the Save and Cancel buttons and the
// message boxes it raises are found and operated while the dialog runs modally.

#include "platform/vcl/QtTranslations.h"
#include "platform/vcl/TSaveDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const TOpenOptions kAllOptions =
    ofOverwritePrompt | ofHideReadOnly | ofPathMustExist | ofEnableSizing;

QLineEdit* nameField(QFileDialog* dialog)
{
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

QPushButton* button(QFileDialog* dialog, QDialogButtonBox::StandardButton which)
{
    auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    return box ? box->button(which) : nullptr;
}

// Runs Execute() and, once the file dialog is up, the script on it. Whatever the script leaves
// open is cancelled, so that Execute always returns (also when a check in the script fails).
bool execute(TSaveDialog& component, const std::function<void(QFileDialog*)>& script)
{
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (qobject_cast<QFileDialog*>(window) && window->isVisible())
                    window->close();
            QFAIL("the file dialog is not the active modal window");
        }
        script(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    timer.start(0);
    return component.Execute();
}

// What a message box showed: its title and its buttons' texts.
struct BoxSeen {
    QString title;
    QStringList buttons;
};

// Types the name and presses Save. A message box raised meanwhile is answered with `answer` (or
// its first button) and its text returned; empty when none came up.
QString typeAndSave(QFileDialog* dialog, const QString& name,
                    QMessageBox::StandardButton answer = QMessageBox::NoButton,
                    BoxSeen* boxSeen = nullptr)
{
    // Typed as a user types: into the focused field of the active dialog (Qt then drops a file
    // that an earlier name selected in the list).
    QApplication::setActiveWindow(dialog);
    nameField(dialog)->setFocus();
    if (!nameField(dialog)->hasFocus())
        return QStringLiteral("(name field cannot take the focus)");
    nameField(dialog)->setText(name);
    QString seen;
    QTimer timer; // fires inside a message box's own loop; dies unfired when none opens
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = box->text();
        if (boxSeen) {
            boxSeen->title = box->windowTitle();
            for (QAbstractButton* b : box->buttons())
                boxSeen->buttons << b->text();
        }
        QAbstractButton* reply = box->button(answer);
        (reply ? reply : box->buttons().first())->click();
    });
    timer.start(0);
    QPushButton* save = button(dialog, QDialogButtonBox::Save);
    if (!save || !save->isEnabled())
        return QStringLiteral("(Save button missing or disabled)");
    save->click();
    return seen;
}

// Watches folders for files being opened or read (inotify): folders being listed are allowed,
// files are not.
class OpenWatch {
public:
    OpenWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~OpenWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool watch(const QString& folder)
    {
        return fd_ >= 0
               && ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(),
                                      IN_OPEN | IN_ACCESS)
                      >= 0;
    }
    // The names of the files opened or read since the last call.
    QStringList filesTouched()
    {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (const char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (!(event->mask & IN_ISDIR) && event->len > 0)
                    names << QFile::decodeName(event->name);
                p += sizeof(inotify_event) + event->len;
            }
        }
        names.removeDuplicates();
        return names;
    }

private:
    int fd_;
};

// Qt's text in Japanese; where there is none, a text that no widget shows, so that the
// comparison fails.
QString japanese(const char* context, const char* english)
{
    const QString text = QCoreApplication::translate(context, english);
    return text == QLatin1String(english) ? QStringLiteral("(no Japanese text for %1)").arg(text)
                                          : text;
}

} // namespace

class SaveDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void confirm_data();
    void confirm();
    void overwriteDeclinedReturnsToDialog();
    void missingFolderRefused();
    void speaksJapanese();
    void longNameRefused_data();
    void longNameRefused();
    void columnsShowWholeTexts();
    void placedOnMonitor();
    void cancel_data();
    void cancel();
    void opensInCurrentDirectoryEachTime();
    void filterShownAsGiven_data();
    void filterShownAsGiven();
    void sizing_data();
    void sizing();
    void readsNoFileWhileTyping_data();
    void readsNoFileWhileTyping();
    void typesFilesByName();

private:
    QString at(const QString& name) const { return QDir(dir_->path()).filePath(name); }
    std::unique_ptr<QTemporaryDir> dir_;
    QString previousCurrent_;
    TSaveDialog component_;
};

void SaveDialogTest::initTestCase()
{
    // Qt's file dialog keeps its state in the user's settings: keep the tests out of them.
    QStandardPaths::setTestModeEnabled(true);
    // As the program does at start-up: Qt's own texts in Japanese.
    QVERIFY(glyph::installQtTranslations());
}

void SaveDialogTest::init()
{
    // Nothing that an earlier showing left in those settings (column widths) takes part.
    QSettings(QSettings::UserScope, QStringLiteral("QtProject"))
        .remove(QStringLiteral("FileDialog"));
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("sub")));
    QFile existing(at(QStringLiteral("existing.ico")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    previousCurrent_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_->path()));
    component_.FileName = QStringLiteral("ICON1.ico");
    component_.DefaultExt = QStringLiteral("ico");
    component_.Filter = QStringLiteral("ｱｲｺﾝﾌｧｲﾙ(*.ico)|*.ico");
    component_.Options = kAllOptions;
}

void SaveDialogTest::cleanup()
{
    QDir::setCurrent(previousCurrent_);
    dir_.reset();
}

void SaveDialogTest::confirm_data()
{
    // clang-format off
    QTest::addColumn<QString>("typed"); // null: keep the proposed name
    QTest::addColumn<int>("options");
    QTest::addColumn<bool>("asked");   // whether a question comes up (answered Yes)
    QTest::addColumn<QString>("result"); // relative to the folder

    const int all = int(kAllOptions);
    QTest::newRow("proposed name") << QString() << all << false << "ICON1.ico";
    QTest::newRow("default suffix added") << "picture" << all << false << "picture.ico";
    QTest::newRow("other extension kept") << "picture.png" << all << false << "picture.png";
    QTest::newRow("existing subfolder") << "sub/picture" << all << false << "sub/picture.ico";
    QTest::newRow("overwrite confirmed") << "existing" << all << true << "existing.ico";
    QTest::newRow("overwrite without prompt option")
        << "existing" << int(kAllOptions & ~ofOverwritePrompt) << false << "existing.ico";
    QTest::newRow("missing folder without path option")
        << "nosuch/picture" << int(kAllOptions & ~ofPathMustExist) << false << "nosuch/picture.ico";
    // clang-format on
}

void SaveDialogTest::confirm()
{
    QFETCH(QString, typed);
    QFETCH(int, options);
    QFETCH(bool, asked);
    QFETCH(QString, result);
    component_.Options = TOpenOptions(options);

    QString question;
    const bool confirmed = execute(component_, [&](QFileDialog* dialog) {
        QCOMPARE(nameField(dialog)->text(), QStringLiteral("ICON1.ico"));
        question = typeAndSave(dialog, typed.isNull() ? nameField(dialog)->text() : typed,
                               QMessageBox::Yes);
    });
    QVERIFY(confirmed);
    QCOMPARE(component_.FileName, at(result));
    if (asked)
        QVERIFY2(question.contains(QStringLiteral("existing.ico")), qPrintable(question));
    else
        QCOMPARE(question, QString());
}

void SaveDialogTest::overwriteDeclinedReturnsToDialog()
{
    QString question;
    bool stillOpen = false;
    const bool confirmed = execute(component_, [&](QFileDialog* dialog) {
        question = typeAndSave(dialog, QStringLiteral("existing"), QMessageBox::No);
        stillOpen = dialog->isVisible();
        typeAndSave(dialog, QStringLiteral("fresh"));
    });
    QVERIFY(question.contains(QStringLiteral("existing.ico")));
    QVERIFY(stillOpen);
    QVERIFY(confirmed);
    QCOMPARE(component_.FileName, at(QStringLiteral("fresh.ico")));
}

void SaveDialogTest::missingFolderRefused()
{
    QString message;
    BoxSeen box;
    bool stillOpen = false;
    const bool confirmed = execute(component_, [&](QFileDialog* dialog) {
        message = typeAndSave(dialog, QStringLiteral("nosuch/picture"), QMessageBox::Ok, &box);
        stillOpen = dialog->isVisible();
        button(dialog, QDialogButtonBox::Cancel)->click();
    });
    QVERIFY2(message.contains(at(QStringLiteral("nosuch/picture.ico"))), qPrintable(message));
    QCOMPARE(box.title, japanese("QFileDialog", "Save As")); // under the dialog's own title
    QVERIFY(stillOpen);
    QVERIFY(!confirmed);
    QCOMPARE(component_.FileName, QStringLiteral("ICON1.ico"));
    QVERIFY(!QFileInfo::exists(at(QStringLiteral("nosuch"))));
}

void SaveDialogTest::speaksJapanese()
{
    // The dialog, its buttons, and Qt's overwrite question with its buttons, all in Japanese.
    QString title, saveText, cancelText, question;
    BoxSeen box;
    execute(component_, [&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        saveText = button(dialog, QDialogButtonBox::Save)->text();
        cancelText = button(dialog, QDialogButtonBox::Cancel)->text();
        question = typeAndSave(dialog, QStringLiteral("existing"), QMessageBox::No, &box);
    });
    QCOMPARE(title, japanese("QFileDialog", "Save As"));
    QCOMPARE(saveText, japanese("QFileDialog", "&Save"));
    QCOMPARE(cancelText, japanese("QPlatformTheme", "Cancel"));
    QCOMPARE(question, japanese("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                           .arg(QStringLiteral("existing.ico")));
    QCOMPARE(box.title, title);
    QCOMPARE(box.buttons.size(), 2);
    QVERIFY(box.buttons.contains(japanese("QPlatformTheme", "&Yes")));
    QVERIFY(box.buttons.contains(japanese("QPlatformTheme", "&No")));
}

void SaveDialogTest::longNameRefused_data()
{
    // Names as typed; the dialog adds ".ico". The file system takes 255 bytes.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    QTest::newRow("256 bytes, 256 characters") << QString(252, u'a') << true;
    QTest::newRow("302 bytes, 102 characters") << QString(99, QChar(0x3042)) << true;
    QTest::newRow("255 bytes") << QString(251, u'a') << false;
}

void SaveDialogTest::longNameRefused()
{
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    QString message;
    BoxSeen box;
    bool stillOpen = false;
    const bool confirmed = execute(component_, [&](QFileDialog* dialog) {
        message = typeAndSave(dialog, typed, QMessageBox::Ok, &box);
        stillOpen = dialog->isVisible();
    });
    if (!refused) {
        QVERIFY2(confirmed, qPrintable(message));
        QCOMPARE(component_.FileName, at(typed + QStringLiteral(".ico")));
        return;
    }
    QVERIFY2(message.startsWith(QStringLiteral("ファイル名が長すぎます")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("255 バイト")), qPrintable(message));
    QCOMPARE(box.title, japanese("QFileDialog", "Save As"));
    QVERIFY(stillOpen);
    QVERIFY(!confirmed);
}

void SaveDialogTest::columnsShowWholeTexts()
{
    // A large font, as on a desktop with big text: the size, type and date columns still show
    // their whole texts ("822 bytes", not "822...tes").
    for (const char* name : {"small.ico", "large.ico"}) {
        QFile file(at(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QByteArray(name[0] == 's' ? 822 : 123456789, 'x')) > 0);
    }
    const QFont previous = QApplication::font();
    QFont large = previous;
    large.setPixelSize(20);
    QApplication::setFont(large);
    auto restore = qScopeGuard([&] { QApplication::setFont(previous); });

    QStringList cut;
    execute(component_, [&](QFileDialog* dialog) {
        auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(details);
        dialog->setViewMode(QFileDialog::Detail);
        QAbstractItemModel* model = details->model();
        QTRY_VERIFY(model->rowCount(details->rootIndex()) >= 4);
        QTest::qWait(50); // the header follows the loaded rows
        for (int row = 0; row < model->rowCount(details->rootIndex()); ++row)
            for (int column = 1; column < model->columnCount(details->rootIndex()); ++column) {
                const QModelIndex index = model->index(row, column, details->rootIndex());
                if (details->sizeHintForIndex(index).width() > details->columnWidth(column))
                    cut << index.data().toString();
            }
    });
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
}

void SaveDialogTest::placedOnMonitor()
{
    // Centred horizontally and a third of the way down the monitor, by the outer frame, wherever
    // the main window stands.
    QWidget mainWindow;
    mainWindow.setGeometry(20, 30, 300, 200);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    TSaveDialog component(&mainWindow);
    component.FileName = QStringLiteral("1");
    component.Options = kAllOptions;

    QRect frame, monitor;
    execute(component, [&](QFileDialog* dialog) {
        frame = dialog->frameGeometry();
        monitor = dialog->screen()->geometry();
    });
    QCOMPARE(frame.left(), monitor.left() + (monitor.width() - frame.width()) / 2);
    QCOMPARE(frame.top(), monitor.top() + (monitor.height() - frame.height()) / 3);
}

void SaveDialogTest::cancel_data()
{
    QTest::addColumn<bool>("closeWindow");
    QTest::newRow("cancel button") << false;
    QTest::newRow("window closed") << true;
}

void SaveDialogTest::cancel()
{
    QFETCH(bool, closeWindow);
    const bool confirmed = execute(component_, [&](QFileDialog* dialog) {
        nameField(dialog)->setText(QStringLiteral("typed but cancelled"));
        if (closeWindow)
            dialog->close();
        else
            button(dialog, QDialogButtonBox::Cancel)->click();
        QVERIFY(!dialog->isVisible());
    });
    QVERIFY(!confirmed);
    QCOMPARE(component_.FileName, QStringLiteral("ICON1.ico"));
}

void SaveDialogTest::opensInCurrentDirectoryEachTime()
{
    QStringList shownIn;
    auto record = [&](QFileDialog* dialog) { shownIn << dialog->directory().absolutePath(); };

    // First showing: navigate elsewhere and save there.
    QVERIFY(execute(component_, [&](QFileDialog* dialog) {
        record(dialog);
        dialog->setDirectory(at(QStringLiteral("sub")));
        typeAndSave(dialog, QStringLiteral("there"));
    }));
    QCOMPARE(component_.FileName, at(QStringLiteral("sub/there.ico")));
    // Second showing: back in the current directory, not where the last save went.
    execute(component_, record);
    // Third: the current directory moved, the dialog follows it.
    QVERIFY(QDir::setCurrent(at(QStringLiteral("sub"))));
    execute(component_, record);

    QCOMPARE(shownIn, (QStringList{dir_->path(), dir_->path(), at(QStringLiteral("sub"))}));
}

void SaveDialogTest::filterShownAsGiven_data()
{
    // clang-format off
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("patterns");
    QTest::newRow("icon") << "ｱｲｺﾝﾌｧｲﾙ(*.ico)|*.ico" << "ｱｲｺﾝﾌｧｲﾙ(*.ico)" << QStringList{"*.ico"};
    QTest::newRow("bitmap") << "ﾋﾞｯﾄﾏｯﾌﾟ ﾌｧｲﾙ(*.bmp)|*.bmp" << "ﾋﾞｯﾄﾏｯﾌﾟ ﾌｧｲﾙ(*.bmp)"
                            << QStringList{"*.bmp"};
    QTest::newRow("description without patterns") << "Icons|*.ico;*.cur" << "Icons (*.ico *.cur)"
                                                   << QStringList{"*.ico", "*.cur"};
    // clang-format on
}

void SaveDialogTest::filterShownAsGiven()
{
    QFETCH(QString, filter);
    QFETCH(QString, shown);
    QFETCH(QStringList, patterns);
    component_.Filter = filter;

    QStringList items;
    QStringList modelFilters;
    QString title;
    execute(component_, [&](QFileDialog* dialog) {
        auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(combo);
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        auto* model = dialog->findChild<QFileSystemModel*>();
        QVERIFY(model);
        modelFilters = model->nameFilters();
        title = dialog->windowTitle();
    });
    QCOMPARE(items, QStringList{shown});
    QCOMPARE(modelFilters, patterns);

    // The title stays the one Qt gives a save dialog.
    QFileDialog plain;
    plain.setOption(QFileDialog::DontUseNativeDialog);
    plain.setAcceptMode(QFileDialog::AcceptSave);
    QCOMPARE(title, plain.windowTitle());
}

void SaveDialogTest::sizing_data()
{
    QTest::addColumn<bool>("sizing");
    QTest::newRow("ofEnableSizing") << true;
    QTest::newRow("fixed size") << false;
}

void SaveDialogTest::sizing()
{
    QFETCH(bool, sizing);
    component_.Options = sizing ? kAllOptions : kAllOptions & ~ofEnableSizing;
    bool resizable = !sizing;
    execute(component_, [&](QFileDialog* dialog) {
        resizable = dialog->minimumSize() != dialog->maximumSize() && dialog->isSizeGripEnabled();
    });
    QCOMPARE(resizable, sizing);
}

void SaveDialogTest::readsNoFileWhileTyping_data()
{
    // Typed one key at a time into the name field, with the completer at work after each key.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("fullPath"); // typed after the folder's full path
    QTest::newRow("a file without extension") << "data" << false;
    QTest::newRow("a FIFO") << "pipe" << false;
    QTest::newRow("into a subfolder") << "sub/inner" << false;
    QTest::newRow("a full path") << "sub/in" << true;
}

void SaveDialogTest::readsNoFileWhileTyping()
{
    QFETCH(QString, typed);
    QFETCH(bool, fullPath);

    // Files whose type Qt's own dialog guessed from their first bytes; the FIFO, if opened to be
    // read, blocks until someone writes to it, as /proc/kmsg does.
    QFile data(at(QStringLiteral("data")));
    QVERIFY(data.open(QIODevice::WriteOnly) && data.write("\x89PNG\r\n\x1a\n") == 8);
    data.close();
    QFile inner(at(QStringLiteral("sub/inner")));
    QVERIFY(inner.open(QIODevice::WriteOnly) && inner.write("GIF89a") == 6);
    inner.close();
    QVERIFY(::mkfifo(QFile::encodeName(at(QStringLiteral("pipe"))).constData(), 0644) == 0);

    OpenWatch watch;
    QVERIFY(watch.watch(dir_->path()) && watch.watch(at(QStringLiteral("sub"))));
    QStringList touched;
    execute(component_, [&](QFileDialog* dialog) {
        QApplication::setActiveWindow(dialog);
        QLineEdit* field = nameField(dialog);
        field->setFocus();
        field->clear();
        QTest::qWait(300); // the folder listed
        const QString keys = fullPath ? dir_->path() + u'/' + typed : typed;
        for (const QChar key : keys) {
            QTest::keyClicks(field, QString(key));
            QTest::qWait(20);
        }
        QTest::qWait(500); // the completer's and the file list's last look-ups
        touched = watch.filesTouched();
    });
    QVERIFY2(touched.isEmpty(),
             qPrintable(QStringLiteral("opened or read: ") + touched.join(u' ')));
}

void SaveDialogTest::typesFilesByName()
{
    // The type the dialog's file list shows says what the name says, whatever the bytes: a PNG
    // named .txt is a text file there, one with no extension a file of no known type (Qt's own
    // provider read it and said PNG). Folders and a FIFO are told as Qt tells them.
    for (const char* name : {"picture.txt", "picture"}) {
        QFile named(at(QLatin1String(name)));
        QVERIFY(named.open(QIODevice::WriteOnly) && named.write("\x89PNG\r\n\x1a\n") == 8);
    }
    QVERIFY(::mkfifo(QFile::encodeName(at(QStringLiteral("pipe"))).constData(), 0644) == 0);

    QMap<QString, QString> types;
    execute(component_, [&](QFileDialog* dialog) {
        QAbstractFileIconProvider* provider = dialog->iconProvider();
        QVERIFY(provider);
        for (const char* name : {"picture.txt", "picture", "pipe", "sub"})
            types[QLatin1String(name)] = provider->type(QFileInfo(at(QLatin1String(name))));
    });
    const QMimeDatabase mimeTypes;
    QCOMPARE(types.value("picture.txt"),
             mimeTypes.mimeTypeForName(QStringLiteral("text/plain")).comment());
    QCOMPARE(types.value("picture"),
             mimeTypes.mimeTypeForName(QStringLiteral("application/octet-stream")).comment());
    QCOMPARE(types.value("sub"), QFileIconProvider().type(QFileInfo(at(QStringLiteral("sub")))));
    QCOMPARE(types.value("pipe"), QFileIconProvider().type(QFileInfo(at(QStringLiteral("pipe")))));
}

QTEST_MAIN(SaveDialogTest)
#include "SaveDialogTest.moc"
