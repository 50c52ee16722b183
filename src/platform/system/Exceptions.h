#pragma once
// The exception family of the component layer. Every failure the program reports is one of these;
// the error report shows its Message. EAbort is the silent one: it is never reported.

#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// Ends an action without any report.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

// The system ran out of memory or of graphics resources.
class EOutOfResources : public Exception {
public:
    EOutOfResources() : Exception(QStringLiteral("システム リソースが足りません")) {}
    using Exception::Exception;
};

// A file-system operation failed; the message names the folder or file and gives the system's
// error in the program's language (see SystemErrorText.h), ErrorCode is the system's code.
class EInOutError : public Exception {
public:
    EInOutError(QString message, int errorCode)
        : Exception(std::move(message)), ErrorCode(errorCode)
    {
    }
    const int ErrorCode;
};

class EStreamError : public Exception {
    using Exception::Exception;
};

// A file could not be created (or an existing one not opened for writing).
class EFCreateError : public EStreamError {
public:
    explicit EFCreateError(const QString& path)
        : EStreamError(QStringLiteral("ファイル %1 を作成できません").arg(path))
    {
    }
};

// Writing to a file failed part-way (disk full, I/O error).
class EWriteError : public EStreamError {
public:
    EWriteError() : EStreamError(QStringLiteral("ストリームへの書き込みエラー")) {}
};

// A graphic that holds no image was asked to save itself.
class EInvalidGraphic : public Exception {
public:
    EInvalidGraphic() : Exception(QStringLiteral("アイコンイメージが不正です")) {}
};

// A list was asked for an item it does not hold.
class EListError : public Exception {
public:
    explicit EListError(int index)
        : Exception(QStringLiteral("リストのインデックスが範囲を超えています (%1)").arg(index))
    {
    }
};
