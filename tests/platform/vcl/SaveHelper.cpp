// Performs one save of the test icon, so that a test can run it as another user:
//   export_save_helper bmp|ico|empty PATH
// Prints "OK", or the message of the exception raised, and exits 0 or 1.

#include "platform/system/Exceptions.h"
#include "tests/platform/vcl/TestIcon.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fputs("usage: export_save_helper bmp|ico|empty PATH\n", stderr);
        return 2;
    }
    try {
        SaveTestFile(args[1], args[2]);
        std::fputs("OK\n", stdout);
        return 0;
    } catch (const Exception& e) {
        std::fprintf(stdout, "%s\n", e.Message().toUtf8().constData());
        return 1;
    }
}
