// Writes the first-access password store of a new installation:
//   campionix_mkstore <path of unins000.dll> <password>
#include "core/crypt.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <store file> <password>\n", argv[0]);
        return 2;
    }
    using namespace campionix;
    const QString path = QFile::decodeName(argv[1]);
    const QString password = PasswordStore::normalized(QString::fromLocal8Bit(argv[2]));
    try {
        QFile::remove(path);
        PasswordStore::write(path, Crypt::Codifica(password));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
