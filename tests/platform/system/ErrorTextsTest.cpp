// The texts of the file-system errors the browser reports, in Japanese and naming the folder:
// the reason for each error the browser's calls (opendir, readdir, chdir) and the saves' calls
// (open, write, rename) can return, the general form for any other, and the whole report for
// failures made for real on the file system (a removed folder, a file in a folder's place, a
// symbolic-link loop, a name too long), read from the components that meet them.

#include "platform/system/DirectoryReader.h"
#include "platform/system/Exceptions.h"
#include "platform/system/PathBytes.h"
#include "platform/system/SystemErrorText.h"
#include "platform/vcl/TDirectoryListBox.h"
#include "platform/vcl/TFileListBox.h"
#include "tests/support/browser/BrowserTestSupport.h"

#include <QTest>

#include <cerrno>
#include <functional>
#include <unistd.h>

using namespace browsertest;

namespace {

enum class Failure {
    RemovedFolder,
    FileInFolderPlace,
    LinkLoop,
    LinkCycle,
    NameTooLong,
    ShiftJisName
};
enum class Caller { DirectoryList, FileList, EnterDirectly };

// What the error report shows for `message` (the exception's text, a period added).
QString report(const QString& message)
{
    return glyph::errorReportText(message);
}

} // namespace

Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(Caller)

class ErrorTextsTest : public QObject {
    Q_OBJECT

private slots:
    void reason_data();
    void reason();
    void message_data();
    void message();
    void realFailure_data();
    void realFailure();

private:
    ReportLog log_;
};

void ErrorTextsTest::reason_data()
{
    // clang-format off
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    // What opendir, readdir and chdir return (a folder removed, locked, looping, too deep...).
    QTest::newRow("EACCES") << EACCES << "アクセスが拒否されました";
    QTest::newRow("ENOENT") << ENOENT << "指定されたパスが見つかりません";
    QTest::newRow("ENOTDIR") << ENOTDIR << "パスの途中にフォルダーでないものがあります";
    QTest::newRow("ELOOP") << ELOOP
                           << "シンボリック リンクの階層が多すぎます。リンクが循環している可能性があります";
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << "ファイル名またはパスが長すぎます";
    QTest::newRow("EIO") << EIO << "I/O デバイス エラーが発生しました";
    QTest::newRow("ENOMEM") << ENOMEM << "この操作を完了するのに十分な記憶域がありません";
    QTest::newRow("EMFILE") << EMFILE << "開いているファイルが多すぎます";
    QTest::newRow("ENFILE") << ENFILE << "システム全体で開いているファイルが多すぎます";
    // Removable and network volumes.
    QTest::newRow("ENOMEDIUM") << ENOMEDIUM << "デバイスの準備ができていません";
    QTest::newRow("ESTALE") << ESTALE << "ネットワーク上のファイルへの参照が無効になりました";
    QTest::newRow("ETIMEDOUT") << ETIMEDOUT << "接続がタイムアウトしました";
    QTest::newRow("EHOSTDOWN") << EHOSTDOWN << "ネットワーク上のコンピューターが停止しています";
    // What open, write and rename return to the saves.
    QTest::newRow("EPERM") << EPERM << "この操作は許可されていません";
    QTest::newRow("EROFS") << EROFS << "ファイル システムが読み取り専用です";
    QTest::newRow("ENOSPC") << ENOSPC << "ディスクに十分な空き領域がありません";
    QTest::newRow("EDQUOT") << EDQUOT << "ディスク クォータを超えました";
    QTest::newRow("EFBIG") << EFBIG << "ファイルが大きすぎます";
    QTest::newRow("EISDIR") << EISDIR << "フォルダーです";
    QTest::newRow("ETXTBSY") << ETXTBSY << "実行中のプログラムのファイルです";
    QTest::newRow("EXDEV") << EXDEV << "別のファイル システムへは移動できません";
    QTest::newRow("EEXIST") << EEXIST << "ファイルが既に存在します";
    QTest::newRow("EINTR") << EINTR << "操作が中断されました";
    // Outside the table: the general form, with the error's symbolic name where it has one.
    QTest::newRow("EPROTO") << EPROTO << "システム エラー 71 (EPROTO) が発生しました";
    QTest::newRow("EBADF") << EBADF << "システム エラー 9 (EBADF) が発生しました";
    QTest::newRow("unknown number") << 4000 << "システム エラー 4000 が発生しました";
    QTest::newRow("zero") << 0 << "システム エラー 0 が発生しました";
    // clang-format on
}

void ErrorTextsTest::reason()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(glyph::systemErrorReason(code), text);
}

void ErrorTextsTest::message_data()
{
    // clang-format off
    QTest::addColumn<int>("action");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shown");

    QTest::newRow("open") << int(glyph::FileAction::OpenFolder) << QByteArray("/srv/data") << EACCES
                          << "フォルダー /srv/data を開けません。\nアクセスが拒否されました.";
    QTest::newRow("read") << int(glyph::FileAction::ReadFolder) << QByteArray("/mnt/cd") << EIO
                          << "フォルダー /mnt/cd の内容を読み取れません。\nI/O デバイス エラーが発生しました.";
    QTest::newRow("enter") << int(glyph::FileAction::EnterFolder) << QByteArray("/root") << EACCES
                           << "フォルダー /root に移動できません。\nアクセスが拒否されました.";
    // A name in Shift-JIS (from a Japanese archive) shows decoded, as in the lists.
    QTest::newRow("Shift-JIS name") << int(glyph::FileAction::OpenFolder) << QByteArray("/tmp/\x83\x5c\x83\x74\x83\x67")
                                    << ENOENT << "フォルダー /tmp/ソフト を開けません。\n指定されたパスが見つかりません.";
    QTest::newRow("general form") << int(glyph::FileAction::OpenFolder) << QByteArray("/net/x") << EPROTO
                                  << "フォルダー /net/x を開けません。\nシステム エラー 71 (EPROTO) が発生しました.";
    // clang-format on
}

void ErrorTextsTest::message()
{
    QFETCH(int, action);
    QFETCH(QByteArray, path);
    QFETCH(int, code);
    QFETCH(QString, shown);

    const EInOutError error = glyph::inOutError(glyph::FileAction(action), path, code);
    QCOMPARE(error.ErrorCode, code);
    QCOMPARE(report(error.Message()), shown);
}

void ErrorTextsTest::realFailure_data()
{
    // clang-format off
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<Caller>("caller");
    QTest::addColumn<QString>("action"); // the first sentence, with %1 for the path
    QTest::addColumn<QString>("reason");

    const QString open = QStringLiteral("フォルダー %1 を開けません。");
    const QString enter = QStringLiteral("フォルダー %1 に移動できません。");
    const QString missing = QStringLiteral("指定されたパスが見つかりません");
    const QString loop = QStringLiteral("シンボリック リンクの階層が多すぎます。リンクが循環している可能性があります");
    QTest::newRow("removed folder, directory list") << Failure::RemovedFolder << Caller::DirectoryList << open << missing;
    QTest::newRow("removed folder, file list") << Failure::RemovedFolder << Caller::FileList << open << missing;
    QTest::newRow("removed folder, entered") << Failure::RemovedFolder << Caller::EnterDirectly << enter << missing;
    QTest::newRow("file in a folder's place") << Failure::FileInFolderPlace << Caller::DirectoryList << open
                                              << QStringLiteral("パスの途中にフォルダーでないものがあります");
    QTest::newRow("walking a link to its own folder") << Failure::LinkLoop << Caller::DirectoryList << open << loop;
    QTest::newRow("walking a link to its own folder, file list") << Failure::LinkLoop << Caller::FileList << open << loop;
    QTest::newRow("two links to each other, entered") << Failure::LinkCycle << Caller::EnterDirectly << enter << loop;
    QTest::newRow("name too long") << Failure::NameTooLong << Caller::DirectoryList << open
                                   << QStringLiteral("ファイル名またはパスが長すぎます");
    QTest::newRow("Shift-JIS name removed") << Failure::ShiftJisName << Caller::DirectoryList << open << missing;
    // clang-format on
}

void ErrorTextsTest::realFailure()
{
    QFETCH(Failure, failure);
    QFETCH(Caller, caller);
    QFETCH(QString, action);
    QFETCH(QString, reason);

    TempTree tree;
    QByteArray target;
    QString shownPath;
    switch (failure) {
    case Failure::RemovedFolder:
        target = tree / "gone";
        QVERIFY(makeDirectory(target));
        QVERIFY(::rmdir(target.constData()) == 0);
        break;
    case Failure::FileInFolderPlace:
        QVERIFY(makeFile(tree / "plain"));
        target = tree / "plain";
        break;
    case Failure::LinkLoop:
        // "here" leads back to its own folder: the kernel follows 40 links in one path at most.
        QVERIFY(makeSymlink(".", tree / "here"));
        target = tree.path();
        for (int i = 0; i < 41; ++i)
            target += "/here";
        break;
    case Failure::LinkCycle:
        QVERIFY(makeSymlink("b", tree / "a"));
        QVERIFY(makeSymlink("a", tree / "b"));
        target = tree / "a";
        break;
    case Failure::NameTooLong:
        target = tree / QByteArray(300, 'n');
        break;
    case Failure::ShiftJisName:
        target = tree / "\x83\x5c\x83\x74\x83\x67"; // ソフト
        QVERIFY(makeDirectory(target));
        QVERIFY(::rmdir(target.constData()) == 0);
        shownPath = QFile::decodeName(tree.path()) + QStringLiteral("/ソフト");
        break;
    }
    if (shownPath.isEmpty())
        shownPath = QString::fromUtf8(target);

    QString message;
    const auto attempt = [&](const std::function<void()>& call) {
        try {
            call();
            message = QStringLiteral("(no error)");
        } catch (const EInOutError& e) {
            message = e.Message();
        }
    };
    TDirectoryListBox dirs;
    TFileListBox files;
    dirs.setDirectory(tree.path());
    dirs.setFileList(&files);
    files.show();
    switch (caller) {
    case Caller::DirectoryList:
        attempt([&] { dirs.setDirectory(target); });
        break;
    case Caller::FileList:
        attempt([&] { files.setDirectory(target); });
        break;
    case Caller::EnterDirectly:
        attempt([&] { glyph::changeDirectory(target); });
        break;
    }
    QCOMPARE(report(message), action.arg(shownPath) + u'\n' + reason + u'.');
    QCOMPARE(glyph::currentDirectory(), tree.path()); // nothing moved
}

QTEST_MAIN(ErrorTextsTest)
#include "ErrorTextsTest.moc"
