// The main window's menus: the layout's tables of items (menu bar, File, Edit, Help, context menu)
// hold exactly as they were, item for item, caption, shortcut and handler, apart from the items
// added for the icon as the file holds it, which come after the save items of the File menu and
// of the context menu, with their own access keys, no shortcut, and their own handlers. Bindings
// are read from the objects' connections as Qt reports them.

#include "tests/support/forms/FormHarness.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

namespace {

// The slots of the main window that `signal` of `object` is connected to, as "Name()", from Qt's
// own report of the object's connections.
QStringList handlersOf(QObject* object, const QByteArray& signal)
{
    static QStringList lines;
    lines.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            lines += text.split('\n');
        });
    object->dumpObjectInfo();
    qInstallMessageHandler(previous);
    QStringList handlers;
    bool inSignal = false;
    static const QRegularExpression toForm(QStringLiteral("--> TForm1::Form1 (\\w+\\(.*\\))"));
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("signal:")))
            inSignal = t == QLatin1String("signal: ") + QString::fromLatin1(signal);
        else if (t.startsWith(QLatin1String("SIGNALS IN")))
            inSignal = false;
        else if (const auto m = toForm.match(t); inSignal && m.hasMatch())
            handlers << m.captured(1);
    }
    return handlers;
}

QStringList itemNames(QMenu* menu)
{
    QStringList names;
    for (QAction* a : menu->actions())
        names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return names;
}

const QStringList kAdded = {"Details1",   "SaveAsPng1",    "SaveOriginal1", "Details2",
                            "SaveAsPng2", "SaveOriginal2", "FolderIcons1"};

} // namespace

class MenuTablesTest : public QObject {
    Q_OBJECT
private slots:
    // The layout's tables, item by item: without the added items each menu lists exactly these,
    // in this order, with these captions, shortcuts and handlers.
    void layoutItems_data()
    {
        // clang-format off
        QTest::addColumn<QString>("menu");
        QTest::addColumn<int>("position"); // among the layout's items of the menu
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("handler");
        QTest::newRow("SaveAsBitmap1") << "File1" << 0 << "SaveAsBitmap1" << "Bitmapとして保存(&B)..." << "" << "SaveAsBitmap1Click()";
        QTest::newRow("SaveAsIcon1") << "File1" << 1 << "SaveAsIcon1" << "Iconとして保存(&I)..." << "" << "SaveAsIcon1Click()";
        QTest::newRow("N1") << "File1" << 2 << "-" << "" << "" << "";
        QTest::newRow("Exit1") << "File1" << 3 << "Exit1" << "終了(&X)" << "" << "Exit1Click()";
        QTest::newRow("Copy1") << "Edit1" << 0 << "Copy1" << "コピー(&C)" << "Ctrl+C" << "Copy1Click()";
        QTest::newRow("About1") << "Help1" << 0 << "About1" << "バージョン情報(&A)..." << "" << "About1Click()";
        QTest::newRow("Copy2") << "PopupMenu1" << 0 << "Copy2" << "コピー(&C)" << "" << "Copy1Click()";
        QTest::newRow("N5") << "PopupMenu1" << 1 << "-" << "" << "" << "";
        QTest::newRow("SaveAsBitmap2") << "PopupMenu1" << 2 << "SaveAsBitmap2" << "Bitmapとして保存(&B)..." << "" << "SaveAsBitmap1Click()";
        QTest::newRow("SaveAsIcon2") << "PopupMenu1" << 3 << "SaveAsIcon2" << "Iconとして保存(&I)..." << "" << "SaveAsIcon1Click()";
        // clang-format on
    }

    void layoutItems()
    {
        QFETCH(QString, menu);
        QFETCH(int, position);
        QFETCH(QString, item);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        QFETCH(QString, handler);
        TForm1 form;
        auto* m = form.findChild<QMenu*>(menu);
        QVERIFY(m);
        QList<QAction*> items;
        for (QAction* a : m->actions())
            if (!kAdded.contains(a->objectName()))
                items << a;
        QCOMPARE(items.size(),
                 menu == QLatin1String("File1") || menu == QLatin1String("PopupMenu1") ? 4 : 1);
        QAction* a = items.at(position);
        if (item == QLatin1String("-")) {
            QVERIFY(a->isSeparator());
            return;
        }
        QCOMPARE(a->objectName(), item);
        QCOMPARE(a->text(), caption);
        QCOMPARE(a->shortcut(), QKeySequence(shortcut));
        QVERIFY(a->isEnabled());
        QCOMPARE(handlersOf(a, "triggered(bool)"), QStringList{handler});
    }

    // The menu bar and the drop-downs' opening handlers.
    void menuBar()
    {
        TForm1 form;
        QStringList titles;
        for (QAction* a : form.MainMenu1->actions())
            titles << a->text();
        QCOMPARE(titles, QStringList({"ファイル(&F)", "編集(&E)", "ヘルプ(&H)"}));
        // The File menu's opening sets the layout's items (File1Click) and, beside it, the added
        // ones.
        QCOMPARE(handlersOf(form.File1, "aboutToShow()"),
                 QStringList({"File1Click()", "FileIconCommandsOpen()"}));
        QCOMPARE(handlersOf(form.Edit1, "aboutToShow()"), QStringList{"Edit1Click()"});
        QCOMPARE(handlersOf(form.Help1, "aboutToShow()"), QStringList());
    }

    // Where the added items stand, what they say and what they run.
    void addedItems_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("File") << "File1"
                              << QStringList{
                                     "SaveAsBitmap1", "SaveAsIcon1",  "Details1", "SaveAsPng1",
                                     "SaveOriginal1", "FolderIcons1", "-",        "Exit1"};
        QTest::newRow("context") << "PopupMenu1"
                                 << QStringList{"Copy2",        "-",        "SaveAsBitmap2",
                                                "SaveAsIcon2",  "Details2", "SaveAsPng2",
                                                "SaveOriginal2"};
    }

    void addedItems()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, order);
        TForm1 form;
        auto* m = form.findChild<QMenu*>(menu);
        QVERIFY(m);
        QCOMPARE(itemNames(m), order);
        const QString n = menu == QLatin1String("File1") ? "1" : "2";
        const QMap<QString, QPair<QString, QString>> added = {
            {"Details" + n, {"アイコンの詳細(&D)...", "Details1Click()"}},
            {"SaveAsPng" + n, {"PNGとして保存(&P)...", "SaveAsPng1Click()"}},
            {"SaveOriginal" + n, {"元のアイコンを保存(&O)...", "SaveOriginal1Click()"}},
            {"FolderIcons1", {"フォルダのアイコン一覧(&G)...", "FolderIcons1Click()"}}};
        QSet<QChar> keys;
        for (QAction* a : m->actions()) {
            if (a->isSeparator())
                continue;
            // Each item's access key is its own within the menu.
            const QString text = a->text();
            const qsizetype amp = text.indexOf(QLatin1Char('&'));
            QVERIFY2(amp >= 0 && amp + 1 < text.size(), qPrintable(text));
            const QChar key = text.at(amp + 1).toLower();
            QVERIFY2(!keys.contains(key), qPrintable(text));
            keys.insert(key);
            if (!added.contains(a->objectName()))
                continue;
            QCOMPARE(a->text(), added[a->objectName()].first);
            QVERIFY(a->shortcut().isEmpty());
            QVERIFY(a->isEnabled());
            QCOMPARE(handlersOf(a, "triggered(bool)"), QStringList{added[a->objectName()].second});
        }
    }
};

GLYPH_FORM_TEST_MAIN(MenuTablesTest)
#include "MenuTablesTest.moc"
