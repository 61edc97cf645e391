// The settings hive as it lies on disk, which any local program may have
// written: its JSON read into keys and values, every key and value listed,
// every text value read as the stored-password reader reads it, and the
// remembered password's obscured form decoded.
//
// Input: byte 0 even, the rest is the hive file; odd, the rest is the text
// after a stored password's method mark.

#include "model/kestCrypt.h"
#include "platform/RegistryStore.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstdint>

namespace {

const QString& hivePath()
{
    static const QString path = [] {
        const QString file = QDir::temp().filePath(QStringLiteral("fuzz_settingshive_%1.json").arg(getpid()));
        qputenv("KEST_REGISTRY_MACHINE", file.toUtf8());
        return file;
    }();
    return path;
}

void walk(const QString& key, int depth)
{
    if (depth > 6)
        return;
    for (const QString& name : RegistryStore::ValueNames(RegHive::LocalMachine, key)) {
        RegValue value;
        RegistryStore::QueryValue(RegHive::LocalMachine, key, name, &value);
        QString text;
        if (RegistryStore::QueryText(RegHive::LocalMachine, key, name, 64, &text) && text.startsWith('1'))
            kestCrypt().Decrypt(text.mid(1), 1);
    }
    for (const QString& sub : RegistryStore::SubKeyNames(RegHive::LocalMachine, key))
        walk(key.isEmpty() ? sub : key + QLatin1Char('\\') + sub, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] % 2 == 1) {
        for (int shift : {kestCrypt::kDefaultShift, 1, 94})
            kestCrypt(shift).Decrypt(QString::fromUtf8(rest), 1);
        return 0;
    }
    QFile file(hivePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(rest);
    file.close();
    walk(QString(), 0);
    // The hive's reader keeps what it read until the file changes; a file
    // that is gone makes the next input a change whatever its size and time.
    QFile::remove(hivePath());
    RegistryStore::KeyExists(RegHive::LocalMachine, QStringLiteral("x"));
    return 0;
}
