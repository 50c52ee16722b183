// Another program for the end-to-end tests to drop on: a window titled "drop target" that takes
// whatever carries files or a picture, as a copy, and writes down each drop in the folder named
// by its first argument: N/formats.txt (the formats offered, one a line), N/actions.txt (the
// actions the source allowed: copy, move, link), N/urls.txt (the URLs), N/file (the first URL's
// local file, copied) and N/data.png (the image/png data), then prints "dropped N".

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class DropTarget : public QWidget {
public:
    explicit DropTarget(QString folder) : folder_(std::move(folder))
    {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("drop target"));
        resize(200, 160);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { takeAsCopy(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { takeAsCopy(event); }

    void dropEvent(QDropEvent* event) override
    {
        const QMimeData* mime = event->mimeData();
        const QString dir = folder_ + QLatin1Char('/') + QString::number(++drops_);
        QDir().mkpath(dir);
        QStringList actions;
        if (event->possibleActions() & Qt::CopyAction)
            actions << QStringLiteral("copy");
        if (event->possibleActions() & Qt::MoveAction)
            actions << QStringLiteral("move");
        if (event->possibleActions() & Qt::LinkAction)
            actions << QStringLiteral("link");
        QStringList urls;
        for (const QUrl& url : mime->urls())
            urls << url.toString();
        bool ok =
            writeFile(dir + QStringLiteral("/formats.txt"), mime->formats().join('\n').toUtf8())
            && writeFile(dir + QStringLiteral("/actions.txt"), actions.join('\n').toUtf8())
            && writeFile(dir + QStringLiteral("/urls.txt"), urls.join('\n').toUtf8())
            && writeFile(dir + QStringLiteral("/data.png"),
                         mime->data(QStringLiteral("image/png")));
        if (!mime->urls().isEmpty() && mime->urls().first().isLocalFile()) {
            QFile dropped(mime->urls().first().toLocalFile());
            ok = ok && dropped.open(QIODevice::ReadOnly)
                 && writeFile(dir + QStringLiteral("/file"), dropped.readAll());
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
        std::printf("%s %d\n", ok ? "dropped" : "failed", drops_);
        std::fflush(stdout);
    }

private:
    static void takeAsCopy(QDropEvent* event)
    {
        if (event->possibleActions() & Qt::CopyAction) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
    }

    QString folder_;
    int drops_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    DropTarget target(QString::fromLocal8Bit(argv[1]));
    target.show();
    return app.exec();
}
