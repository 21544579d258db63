// The floor for the tool's start-up: linked against the same Qt libraries,
// creates the application object, prints one line and exits.
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << "floor" << Qt::endl;
    return 0;
}
