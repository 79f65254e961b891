// Build step: the settings file a portable copy ships, written only where none is yet.
#include "parameters/ShippedOptions.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: make_lumo_ini PATH/lumo.ini\n";
        return 2;
    }
    QString error;
    ShippedOptions::WriteIfMissing(QString::fromLocal8Bit(argv[1]), &error);
    if (!error.isEmpty()) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    return 0;
}
