// Drop handles: which drags a window takes, the names a drop handle holds (as bytes, in the drag
// source's order), DragQueryFileA's answers, and that every handle is released exactly once.

#include "platform/shell/DropFiles.h"
#include "platform/shell/WindowMessage.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <functional>

namespace {

// What a receiver saw of one WM_DROPFILES message.
struct Seen {
    unsigned msg = 0;
    HDROP drop = nullptr;
    UINT count = 0;
    QList<QByteArray> names;
    long liveDuring = 0;
};

// Reads a message the way the main window does, and finishes the handle if told to.
template <typename Base> class Receiver : public Base {
public:
    bool finishes = true;
    std::function<void(HDROP)> alsoDuring; // extra reads while the handle is live
    QList<Seen> messages;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != glyph::WindowMessageEvent::eventType())
            return Base::event(e);
        const auto* message = static_cast<glyph::WindowMessageEvent*>(e);
        Seen seen;
        seen.msg = message->Msg;
        seen.drop = reinterpret_cast<HDROP>(message->WParam);
        seen.count = DragQueryFileA(seen.drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < seen.count; ++i) {
            const UINT length = DragQueryFileA(seen.drop, i, nullptr, 0);
            QByteArray name(qsizetype(length) + 1, 'x');
            const UINT copied = DragQueryFileA(seen.drop, i, name.data(), length + 1);
            name.resize(copied == length && name[length] == '\0' ? length : 0);
            seen.names.append(name);
        }
        seen.liveDuring = glyph::liveDropHandleCount();
        if (alsoDuring)
            alsoDuring(seen.drop);
        messages.append(seen);
        if (finishes)
            DragFinish(seen.drop);
        return true;
    }
};

using WidgetReceiver = Receiver<QWidget>;

struct Outcome {
    bool enterAccepted;
    bool moveAccepted;
    bool dropAccepted;
    Qt::DropAction dropAction;
};

// One drag over the window and a drop, as Qt delivers them.
Outcome dragAndDrop(QObject& window, const QList<QUrl>& urls,
                    Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction)
{
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    QDragMoveEvent move(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &move);
    QDropEvent drop(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    return {enter.isAccepted(), move.isAccepted(), drop.isAccepted(), drop.dropAction()};
}

QUrl local(const char* path)
{
    return QUrl::fromLocalFile(QString::fromUtf8(path));
}

} // namespace

class DropFilesTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QCOMPARE(glyph::liveDropHandleCount(), 0L); }

    void delivery_data()
    {
        // clang-format off
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QList<QByteArray>>("names"); // empty: no message
        const QUrl web("https://example.com/setup.exe");
        QTest::newRow("one file") << QList<QUrl>{local("/tmp/app.exe")}
                                  << QList<QByteArray>{"/tmp/app.exe"};
        QTest::newRow("several, in the source's order")
            << QList<QUrl>{local("/z/c.exe"), local("/a/b.dll"), local("/m/a.ico")}
            << QList<QByteArray>{"/z/c.exe", "/a/b.dll", "/m/a.ico"};
        QTest::newRow("a folder") << QList<QUrl>{local("/usr/share")}
                                  << QList<QByteArray>{"/usr/share"};
        QTest::newRow("non-local only") << QList<QUrl>{web, QUrl("ftp://host/a.dll")}
                                        << QList<QByteArray>{};
        QTest::newRow("file URL of another host") << QList<QUrl>{QUrl("file://elsewhere/a.exe")}
                                                  << QList<QByteArray>{};
        QTest::newRow("mixed") << QList<QUrl>{web, local("/x/1.exe"), QUrl("smb://s/2.exe"), local("/x/3.exe")}
                               << QList<QByteArray>{"/x/1.exe", "/x/3.exe"};
        QTest::newRow("localhost") << QList<QUrl>{QUrl("file://localhost/tmp/a.exe")}
                                   << QList<QByteArray>{"/tmp/a.exe"};
        QTest::newRow("UTF-8 name") << QList<QUrl>{local("/tmp/表示 ソフト.dll")}
                                    << QList<QByteArray>{QFile::encodeName(QStringLiteral("/tmp/表示 ソフト.dll"))};
        QTest::newRow("characters URLs escape") << QList<QUrl>{local("/tmp/100% #1?.exe")}
                                                << QList<QByteArray>{"/tmp/100% #1?.exe"};
        // Shift-JIS bytes, as a file manager writes them into the URL list: kept byte for byte.
        QTest::newRow("non-UTF-8 bytes") << QList<QUrl>{QUrl::fromEncoded("file:///tmp/%95%5C%8E%A6.exe")}
                                         << QList<QByteArray>{"/tmp/\x95\x5c\x8e\xa6.exe"};
        // clang-format on
    }
    void delivery()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QList<QByteArray>, names);
        const bool delivered = !names.isEmpty();
        const long finishesBefore = glyph::dragFinishCount();
        WidgetReceiver window;
        DragAcceptFiles(&window, true);
        QVERIFY(window.acceptDrops());

        const Outcome outcome = dragAndDrop(window, urls);
        QCOMPARE(outcome.enterAccepted, delivered);
        QCOMPARE(outcome.moveAccepted, delivered);
        QCOMPARE(outcome.dropAccepted, delivered);
        QCOMPARE(window.messages.size(), delivered ? 1 : 0);
        if (delivered) {
            const Seen& seen = window.messages.first();
            QCOMPARE(seen.msg, 0x233u);
            QCOMPARE(seen.count, UINT(names.size()));
            QCOMPARE(seen.names, names);
            QCOMPARE(seen.liveDuring, 1L);
            QCOMPARE(outcome.dropAction, Qt::CopyAction);
        }
        QCOMPARE(glyph::dragFinishCount() - finishesBefore, delivered ? 1L : 0L);
        QCOMPARE(glyph::liveDropHandleCount(), 0L);
    }

    // Files are taken as a copy, so that the source never deletes them; a source that only
    // offers to move them is refused.
    void takenAsCopy_data()
    {
        // clang-format off
        QTest::addColumn<int>("actions");
        QTest::addColumn<bool>("taken");
        QTest::newRow("copy, move or link") << int(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) << true;
        QTest::newRow("move first, copy too") << int(Qt::MoveAction | Qt::CopyAction) << true;
        QTest::newRow("move only") << int(Qt::MoveAction) << false;
        // clang-format on
    }
    void takenAsCopy()
    {
        QFETCH(int, actions);
        QFETCH(bool, taken);
        WidgetReceiver window;
        DragAcceptFiles(&window, true);
        const Outcome outcome =
            dragAndDrop(window, {local("/tmp/a.exe")}, Qt::DropActions(actions));
        QCOMPARE(outcome.enterAccepted, taken);
        QCOMPARE(outcome.dropAccepted, taken);
        QCOMPARE(window.messages.size(), taken ? 1 : 0);
        if (taken)
            QCOMPARE(outcome.dropAction, Qt::CopyAction);
    }

    void query_data()
    {
        QTest::addColumn<UINT>("index");
        QTest::addColumn<bool>("withBuffer");
        QTest::addColumn<UINT>("size");
        QTest::addColumn<UINT>("result");
        QTest::addColumn<QByteArray>("written"); // the bytes before the terminating zero
        // The drop holds "/tmp/abcdef.exe" (15 bytes) and "/b" (2 bytes).
        QTest::newRow("count") << 0xFFFFFFFFu << false << 0u << 2u << QByteArray();
        QTest::newRow("count, buffer given") << 0xFFFFFFFFu << true << 8u << 2u << QByteArray();
        QTest::newRow("length") << 0u << false << 0u << 15u << QByteArray();
        QTest::newRow("length of the second") << 1u << false << 0u << 2u << QByteArray();
        QTest::newRow("fits") << 0u << true << 16u << 15u << QByteArray("/tmp/abcdef.exe");
        QTest::newRow("room to spare") << 0u << true << 40u << 15u << QByteArray("/tmp/abcdef.exe");
        QTest::newRow("cut by one") << 0u << true << 15u << 14u << QByteArray("/tmp/abcdef.ex");
        QTest::newRow("cut short") << 0u << true << 5u << 4u << QByteArray("/tmp");
        QTest::newRow("only the zero") << 0u << true << 1u << 0u << QByteArray("");
        QTest::newRow("no room") << 0u << true << 0u << 0u << QByteArray();
        QTest::newRow("second") << 1u << true << 40u << 2u << QByteArray("/b");
        QTest::newRow("out of range") << 2u << true << 40u << 0u << QByteArray();
        QTest::newRow("far out of range") << 0xFFFFFFFEu << false << 0u << 0u << QByteArray();
    }
    void query()
    {
        QFETCH(UINT, index);
        QFETCH(bool, withBuffer);
        QFETCH(UINT, size);
        QFETCH(UINT, result);
        QFETCH(QByteArray, written);
        constexpr char untouched = '#';
        QByteArray buffer(64, untouched);
        UINT answer = 12345;
        WidgetReceiver window;
        window.alsoDuring = [&](HDROP drop) {
            answer = DragQueryFileA(drop, index, withBuffer ? buffer.data() : nullptr, size);
        };
        DragAcceptFiles(&window, true);
        dragAndDrop(window, {local("/tmp/abcdef.exe"), local("/b")});
        QCOMPARE(window.messages.size(), 1);
        QCOMPARE(answer, result);
        // Exactly the name's first bytes and a zero when a name was asked for with room for the
        // zero; nothing written otherwise, and never past `size` bytes.
        const bool copies = withBuffer && index < 2 && size > 0;
        const QByteArray expected = copies ? written + '\0' : QByteArray();
        QCOMPARE(buffer.left(expected.size()), expected);
        QCOMPARE(buffer.mid(expected.size()), QByteArray(64 - expected.size(), untouched));
    }

    // A receiver that reads the drop but does not finish it: the shell releases the handle when
    // the message returns; after that the handle answers nothing.
    void unfinishedDropIsReleased()
    {
        const long finishesBefore = glyph::dragFinishCount();
        WidgetReceiver window;
        window.finishes = false;
        DragAcceptFiles(&window, true);
        dragAndDrop(window, {local("/tmp/a.exe"), local("/tmp/b.exe")});
        QCOMPARE(window.messages.size(), 1);
        QCOMPARE(window.messages.first().liveDuring, 1L);
        QCOMPARE(window.messages.first().count, 2u);
        QCOMPARE(glyph::liveDropHandleCount(), 0L);
        QCOMPARE(glyph::dragFinishCount(), finishesBefore);
        QCOMPARE(DragQueryFileA(window.messages.first().drop, 0xFFFFFFFF, nullptr, 0), 0u);
    }

    // Each drop is one message with its own handle, finished once; registering twice does not
    // double the messages.
    void eachDropIsOneMessage()
    {
        const long finishesBefore = glyph::dragFinishCount();
        WidgetReceiver window;
        DragAcceptFiles(&window, true);
        DragAcceptFiles(&window, true);
        for (const char* path : {"/tmp/1.exe", "/tmp/2.exe", "/tmp/3.exe"})
            dragAndDrop(window, {local(path)});
        QCOMPARE(window.messages.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(window.messages[i].names,
                     QList<QByteArray>{"/tmp/" + QByteArray::number(i + 1) + ".exe"});
            QCOMPARE(window.messages[i].liveDuring, 1L);
        }
        QCOMPARE(glyph::dragFinishCount() - finishesBefore, 3L);
    }

    void turnedOff()
    {
        WidgetReceiver window;
        DragAcceptFiles(&window, true);
        DragAcceptFiles(&window, false);
        QVERIFY(!window.acceptDrops());
        window.setAcceptDrops(true); // even a widget that still takes drops for itself
        const Outcome outcome = dragAndDrop(window, {local("/tmp/a.exe")});
        QVERIFY(!outcome.enterAccepted);
        QVERIFY(!outcome.dropAccepted);
        QVERIFY(window.messages.isEmpty());
        // And on again.
        DragAcceptFiles(&window, true);
        dragAndDrop(window, {local("/tmp/a.exe")});
        QCOMPARE(window.messages.size(), 1);
    }

    // The shell layer needs no widgets: a plain QWindow takes drops the same way.
    void plainWindow()
    {
        Receiver<QWindow> window;
        DragAcceptFiles(&window, true);
        QVERIFY(!window.property("acceptDrops").isValid());
        const Outcome outcome =
            dragAndDrop(window, {local("/tmp/a.exe"), QUrl("https://x/y"), local("/b c")});
        QVERIFY(outcome.enterAccepted);
        QVERIFY(outcome.dropAccepted);
        QCOMPARE(window.messages.size(), 1);
        QCOMPARE(window.messages.first().names, (QList<QByteArray>{"/tmp/a.exe", "/b c"}));
    }
};

QTEST_MAIN(DropFilesTest)
#include "DropFilesTest.moc"
