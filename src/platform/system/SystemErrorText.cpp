#include "platform/system/SystemErrorText.h"

#include "platform/system/Exceptions.h"
#include "platform/system/FileNameText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace glyph {

namespace {

struct Reason {
    int code;
    const char16_t* text;
};

// The errors the file-system calls can return (their manual pages', and what network and
// removable file systems add), worded as the system messages of the program's language are.
// EBADF and EFAULT are the program's own faults and take the general form.
constexpr Reason kReasons[] = {
    // Permissions and the kind of file system.
    {EACCES, u"アクセスが拒否されました"},
    {EPERM, u"この操作は許可されていません"},
    {EROFS, u"ファイル システムが読み取り専用です"},
    // Names and paths.
    {ENOENT, u"指定されたパスが見つかりません"},
    {ENOTDIR, u"パスの途中にフォルダーでないものがあります"},
    {EISDIR, u"フォルダーです"},
    {ELOOP, u"シンボリック リンクの階層が多すぎます。リンクが循環している可能性があります"},
    {ENAMETOOLONG, u"ファイル名またはパスが長すぎます"},
    {EEXIST, u"ファイルが既に存在します"},
    {ENOTEMPTY, u"フォルダーが空ではありません"},
    {EXDEV, u"別のファイル システムへは移動できません"},
    {EMLINK, u"リンクの数が多すぎます"},
    // Room and sizes.
    {ENOSPC, u"ディスクに十分な空き領域がありません"},
    {EDQUOT, u"ディスク クォータを超えました"},
    {EFBIG, u"ファイルが大きすぎます"},
    {EOVERFLOW, u"値が大きすぎて扱えません"},
    // The system's own resources.
    {ENOMEM, u"この操作を完了するのに十分な記憶域がありません"},
    {EMFILE, u"開いているファイルが多すぎます"},
    {ENFILE, u"システム全体で開いているファイルが多すぎます"},
    {EAGAIN, u"リソースが一時的に利用できません"},
    {EINTR, u"操作が中断されました"},
    {EBUSY, u"デバイスまたはリソースが使用中です"},
    {ETXTBSY, u"実行中のプログラムのファイルです"},
    {EINVAL, u"引数が正しくありません"},
    {EOPNOTSUPP, u"この操作はサポートされていません"},
    // Devices and media.
    {EIO, u"I/O デバイス エラーが発生しました"},
    {ENOMEDIUM, u"デバイスの準備ができていません"},
    {EMEDIUMTYPE, u"メディアの種類が正しくありません"},
    {ENODEV, u"指定されたデバイスがありません"},
    {ENXIO, u"デバイスまたはアドレスがありません"},
    {EUCLEAN, u"ファイル システムが壊れています"},
    // Network file systems.
    {ESTALE, u"ネットワーク上のファイルへの参照が無効になりました"},
    {ETIMEDOUT, u"接続がタイムアウトしました"},
    {ENOTCONN, u"ネットワークに接続されていません"},
    {ECONNREFUSED, u"接続が拒否されました"},
    {ECONNRESET, u"接続がリセットされました"},
    {EHOSTDOWN, u"ネットワーク上のコンピューターが停止しています"},
    {EHOSTUNREACH, u"ネットワーク上のコンピューターに到達できません"},
    {ENETDOWN, u"ネットワークが停止しています"},
    {ENETUNREACH, u"ネットワークに到達できません"},
    {ENOLINK, u"ネットワーク上のリンクが切断されました"},
    {EREMOTEIO, u"ネットワーク上で I/O エラーが発生しました"},
};

QString actionSentence(FileAction action, const QString& path)
{
    switch (action) {
    case FileAction::OpenFolder:
        return QStringLiteral("フォルダー %1 を開けません。").arg(path);
    case FileAction::ReadFolder:
        return QStringLiteral("フォルダー %1 の内容を読み取れません。").arg(path);
    case FileAction::EnterFolder:
        return QStringLiteral("フォルダー %1 に移動できません。").arg(path);
    }
    return QStringLiteral("%1 を扱えません。").arg(path);
}

} // namespace

QString systemErrorReason(int errorCode)
{
    const auto found = std::find_if(std::begin(kReasons), std::end(kReasons),
                                    [&](const Reason& r) { return r.code == errorCode; });
    if (found != std::end(kReasons))
        return QString::fromUtf16(found->text);
    // The symbolic name (EPROTO) reads the same in every language; glibc has none for a number
    // it does not know (and calls 0 "0").
    if (const char* name = ::strerrorname_np(errorCode); name && name[0] == 'E')
        return QStringLiteral("システム エラー %1 (%2) が発生しました")
            .arg(errorCode)
            .arg(QLatin1String(name));
    return QStringLiteral("システム エラー %1 が発生しました").arg(errorCode);
}

QString systemErrorMessage(FileAction action, const QByteArray& path, int errorCode)
{
    return actionSentence(action, fileNameText(path)) + u'\n' + systemErrorReason(errorCode);
}

EInOutError inOutError(FileAction action, const QByteArray& path, int errorCode)
{
    return EInOutError(systemErrorMessage(action, path, errorCode), errorCode);
}

} // namespace glyph
