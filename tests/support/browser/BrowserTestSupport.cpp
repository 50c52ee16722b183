/*
 * Builds the file-system entries and simulated input that browser tests work on. The make
 * functions each do one system call or a short series of them and pass the outcome through a
 * shared reporter, which prints the errno text and hands the result back. Item-view helpers read
 * rows through the model but click through the viewport, so a test can look up a row by its text
 * and then click it.
 */
#include "tests/support/browser/BrowserTestSupport.h"

#include <QTest>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace browsertest {

namespace {

// Reads errno on failure, so nothing may change errno between the failing call and this one.
bool report(bool ok, const char* what, const QByteArray& path)
{
    if (!ok)
        std::fprintf(stderr, "%s %s: %s\n", what, path.constData(), std::strerror(errno));
    return ok;
}

} // namespace

TempTree::TempTree() : path_(QFile::encodeName(dir_.path())) {}

// The root (level 0) is skipped here and left to dir_, whose own destructor runs after this body.
TempTree::~TempTree()
{
    // Depth first, links not followed: children go before their directory.
    ::nftw(
        path_.constData(),
        [](const char* path, const struct stat*, int type, FTW* level) {
            if (level->level > 0)
                type == FTW_DP ? ::rmdir(path) : ::unlink(path);
            // Zero keeps the walk going even when an entry could not be removed.
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

bool makeFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
    return report(fd >= 0, "create", path);
}

bool makeDirectory(const QByteArray& path)
{
    return report(::mkdir(path.constData(), 0755) == 0, "mkdir", path);
}

bool makeFifo(const QByteArray& path)
{
    return report(::mkfifo(path.constData(), 0644) == 0, "mkfifo", path);
}

bool makeSocket(const QByteArray& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Keeps one byte for the terminating zero, which the zeroed address supplies: with a 108-byte
    // sun_path, 107 bytes is the longest path.
    if (size_t(path.size()) >= sizeof address.sun_path)
        return report(false, "socket path too long", path);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // close may overwrite errno, which report still needs to explain a failed bind.
    const int saved = errno;
    if (fd >= 0)
        ::close(fd); // the socket's name stays in the directory
    errno = saved;
    return report(bound, "bind", path);
}

bool makeSymlink(const QByteArray& target, const QByteArray& path)
{
    return report(::symlink(target.constData(), path.constData()) == 0, "symlink", path);
}

// The sink holds this object's address. Members are destroyed in reverse order, so application_
// goes before the reports list it writes to.
ReportLog::ReportLog() : application_(std::make_unique<TApplication>(argc_, nullptr))
{
    application_->Title = QStringLiteral("Glyphbrowser");
    application_->setReportSinkForTesting(
        [this](const QString&, const QString& text) { reports << text; });
}

ReportLog::~ReportLog() = default;

QStringList lineTexts(const QAbstractItemView* view)
{
    QStringList texts;
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, 0).data().toString();
    return texts;
}

// The first exact match, or -1 when no row has this text.
int rowOfText(const QAbstractItemView* view, const QString& text)
{
    return int(lineTexts(view).indexOf(text));
}

void clickRow(QAbstractItemView* view, int row, bool doubleClick)
{
    const QModelIndex index = view->model()->index(row, 0);
    // visualRect is in viewport coordinates, so a row scrolled out of sight would put the click
    // outside the viewport.
    view->scrollTo(index);
    const QPoint centre = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    if (doubleClick) {
        // QTest sends the double-click event alone; a real one follows a press and release.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, centre);
    }
}

bool pickEntry(QComboBox* combo, int row, Pick how)
{
    if (how == Pick::Mouse) {
        combo->showPopup();
        clickRow(combo->view(), row);
        return true;
    }
    // With entry 2 current, row 3 gives step 1 and Key_Down; row 5 gives 3 and returns false with
    // no key sent.
    const int step = row - combo->currentIndex();
    if (step != 1 && step != -1)
        return false;
    QTest::keyClick(combo, step > 0 ? Qt::Key_Down : Qt::Key_Up);
    return true;
}

} // namespace browsertest
