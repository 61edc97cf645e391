/*
 * Keeps registry-style hives as JSON files, one per hive: each key holds values by lower-cased
 * name, each key is stored by lower-cased path, and every value is a type number with base64 data.
 * Lookups go through snapshot, which caches each parsed hive by path and parses it again only when
 * the file's time or size moves. Changes go through modify, which takes a lock file beside the
 * hive, reads it afresh, applies one change, writes the whole file and drops the cache entry. A
 * failed save of the user's hive goes once to the listener SetSaveFailureListener registered.
 */
#include "platform/RegistryStore.h"

#include "platform/DebugOutput.h"
#include "platform/WholeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMap>
#include <QMutex>
#include <QStandardPaths>
#include <QtEndian>

#include <cerrno>
#include <utility>

RegValue RegValue::Dword(quint32 value)
{
    RegValue v;
    // Four bytes, little-endian, whatever the host order.
    v.type = REG_DWORD;
    v.data.resize(4);
    qToLittleEndian(value, v.data.data());
    return v;
}

RegValue RegValue::String(const QString& text)
{
    RegValue v;
    v.type = REG_SZ;
    // One UTF-16 unit per QChar plus a two-byte terminator: "ab" takes 6 bytes.
    v.data.resize((text.size() + 1) * 2);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian(quint16(text[i].unicode()), v.data.data() + 2 * i);
    qToLittleEndian(quint16(0), v.data.data() + 2 * text.size());
    return v;
}

RegValue RegValue::Binary(const QByteArray& bytes)
{
    RegValue v;
    v.type = REG_BINARY;
    v.data = bytes;
    return v;
}

QString RegValue::ToString() const
{
    QString text;
    // Reads whole pairs only, so an odd last byte is ignored, and stops at the first zero unit,
    // dropping anything after it.
    for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
        const quint16 unit = qFromLittleEndian<quint16>(data.constData() + i);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

namespace {

struct StoredValue
{
    // The name as first written; the map holding it is keyed by its lower-cased form, so lookups
    // ignore case while listings keep the original spelling.
    QString name;
    RegValue value;
};

struct StoredKey
{
    QString path;
    QMap<QString, StoredValue> values; // by lower-cased name
};

using Hive = QMap<QString, StoredKey>; // by lower-cased path

QString normalizePath(const QString& keyPath)
{
    // Empty parts are dropped, so "\\Software\\\\Kest\\" becomes "Software\\Kest" and a path of
    // only separators becomes the empty root path.
    QStringList parts = keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('\\'));
}

QString lookupKey(const QString& text)
{
    return text.toLower();
}

// False for a hive that cannot be read, with the system's reason when it
// refused the read, or none for a damaged one.
bool readHive(const QString& path, Hive* hive, QString* refusal = nullptr)
{
    // A missing file is an empty hive and counts as read; on a parse failure the hive is left
    // empty as well.
    hive->clear();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (refusal)
            *refusal = file.errorString();
        return false;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        OutputDebugString(QStringLiteral("Registry hive %1 is damaged: %2").arg(path, error.errorString()));
        return false;
    }
    const QJsonArray keys = doc.object().value(QStringLiteral("keys")).toArray();
    for (const QJsonValue& k : keys) {
        const QJsonObject keyObject = k.toObject();
        StoredKey key;
        key.path = normalizePath(keyObject.value(QStringLiteral("path")).toString());
        const QJsonArray values = keyObject.value(QStringLiteral("values")).toArray();
        for (const QJsonValue& v : values) {
            const QJsonObject valueObject = v.toObject();
            StoredValue stored;
            stored.name = valueObject.value(QStringLiteral("name")).toString();
            // A missing or non-numeric type reads as 0.
            stored.value.type = quint32(valueObject.value(QStringLiteral("type")).toInteger());
            stored.value.data =
                QByteArray::fromBase64(valueObject.value(QStringLiteral("data")).toString().toLatin1());
            // Two names that differ only in case collapse into one entry, the later replacing the
            // earlier; the same holds for keys below.
            key.values.insert(lookupKey(stored.name), stored);
        }
        hive->insert(lookupKey(key.path), key);
    }
    return true;
}

bool writeHive(const QString& path, const Hive& hive, QString* reason)
{
    QJsonArray keys;
    // QMap iterates in key order, so keys are written sorted by lower-cased path and values by
    // lower-cased name, not in the order they were added.
    for (const StoredKey& key : hive) {
        QJsonArray values;
        for (const StoredValue& stored : key.values) {
            QJsonObject valueObject;
            valueObject.insert(QStringLiteral("name"), stored.name);
            valueObject.insert(QStringLiteral("type"), qint64(stored.value.type));
            valueObject.insert(QStringLiteral("data"), QString::fromLatin1(stored.value.data.toBase64()));
            values.append(valueObject);
        }
        QJsonObject keyObject;
        keyObject.insert(QStringLiteral("path"), key.path);
        keyObject.insert(QStringLiteral("values"), values);
        keys.append(keyObject);
    }
    QJsonObject root;
    root.insert(QStringLiteral("keys"), keys);
    // A hive that cannot be written whole keeps its old contents: a cut one
    // would read as damaged and refuse every later change.
    return SaveOwnFile(path, QJsonDocument(root).toJson(QJsonDocument::Indented), reason);
}

struct SaveFailures
{
    QMutex lock;
    std::function<void(const RegistryStore::SaveFailure&)> listener;
};

// Never destroyed, as the cache below: a thread of the program's own that
// a look keeps may read a setting while the program ends.
SaveFailures& saveFailures()
{
    // Allocated and never deleted, so the object outlives every static destructor.
    static SaveFailures& instance = *new SaveFailures;
    return instance;
}

// Returns result, a failure of the user's hive handed on as its listener asks.
long failedSave(RegHive which, const QString& path, RegistryStore::SaveFailure::Cause cause,
                const QString& reason, long result)
{
    OutputDebugString(QStringLiteral("The settings file %1 could not be written (%2): %3")
                          .arg(path)
                          .arg(int(cause))
                          .arg(reason));
    // Every failure is logged, but only those of the current user's hive reach the listener.
    if (which != RegHive::CurrentUser)
        return result;
    const RegistryStore::SaveFailure failure{path, cause, reason};
    std::function<void(const RegistryStore::SaveFailure&)> listener;
    {
        SaveFailures& failures = saveFailures();
        QMutexLocker guard(&failures.lock);
        // The listener is taken out, not copied, so it hears one failure; it must be registered
        // again to hear the next.
        listener = std::exchange(failures.listener, {});
    }
    // Outside the lock: the listener may well change a setting itself.
    if (listener)
        listener(failure);
    return result;
}

// A hive is parsed again only when its file changed.
struct HiveCache
{
    QMutex lock;
    struct Entry
    {
        QDateTime modified;
        qint64 size = -1;
        bool valid = false;
        Hive hive;
    };
    QHash<QString, Entry> entries;
};

// Never destroyed: a thread of the program's own that a look at a volume
// kept may go on to read a setting while the program ends, after the
// statics are gone.
HiveCache& cache()
{
    static HiveCache& instance = *new HiveCache;
    return instance;
}

// Reads a hive for lookups; a damaged or unreadable hive reads as empty.
Hive snapshot(RegHive which)
{
    const QString path = RegistryStore::HivePath(which);
    const QFileInfo info(path);
    HiveCache& c = cache();
    QMutexLocker guard(&c.lock);
    // A path seen for the first time gets an entry with valid false, which forces the read below.
    HiveCache::Entry& entry = c.entries[path];
    // A missing file gives a null time and size -1, so a file that appears later differs from the
    // cached entry and is read.
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    const qint64 size = info.exists() ? info.size() : -1;
    if (!entry.valid || entry.modified != modified || entry.size != size) {
        Hive hive;
        // An unreadable or damaged hive is cached as empty until its time or size changes, so it
        // is not parsed again on every lookup.
        if (!readHive(path, &hive))
            hive.clear();
        entry.hive = hive;
        entry.modified = modified;
        entry.size = size;
        entry.valid = true;
    }
    return entry.hive;
}

// Why the hive's folder could not be made, read just after the attempt:
// the system says "exists" when the name is taken by something that is no
// folder, and that it is no folder is what stops the save.
QString folderRefusal()
{
    // For example, when mkpath fails with EEXIST this reports ENOTDIR; when errno was left at 0 it
    // reports EACCES.
    const int reason = errno == EEXIST ? ENOTDIR : errno != 0 ? errno : EACCES;
    return qt_error_string(reason);
}

// Runs one change of a hive under its lock and writes the result atomically.
template <typename Change> long modify(RegHive which, Change change)
{
    const QString path = RegistryStore::HivePath(which);
    const QString folder = QFileInfo(path).absolutePath();
    using Failure = RegistryStore::SaveFailure;
    // Cleared so that only what mkpath sets is reported, not something left over from earlier.
    errno = 0;
    if (!QDir().mkpath(folder))
        return failedSave(which, path, Failure::Refused, folderRefusal(), ERROR_ACCESS_DENIED);
    QLockFile lock(path + QStringLiteral(".lock"));
    // A lock file older than 30 seconds is treated as abandoned and taken over; tryLock waits up
    // to 10 seconds for a lock that is still live.
    lock.setStaleLockTime(30000);
    errno = 0;
    if (!lock.tryLock(10000)) {
        if (lock.error() == QLockFile::LockFailedError)
            return failedSave(which, path, Failure::Locked, lock.fileName(), ERROR_ACCESS_DENIED);
        // The lock file says no more than "not made": the system said why.
        const int reason = errno != 0 ? errno : lock.error() == QLockFile::PermissionError ? EACCES : EIO;
        return failedSave(which, path, Failure::Refused, qt_error_string(reason), ERROR_ACCESS_DENIED);
    }
    Hive hive;
    // A damaged hive is left as it is rather than overwritten with our part of it.
    QString refusal;
    // An empty refusal means the file opened but did not parse, so the failure is Damaged;
    // otherwise the system refused the read.
    if (!readHive(path, &hive, &refusal))
        return failedSave(which, path, refusal.isEmpty() ? Failure::Damaged : Failure::Refused, refusal,
                          ERROR_BADDB);
    bool changed = false;
    const long result = change(hive, changed);
    // Nothing is written when the change fails or reports no change, for example when an absent
    // value is deleted.
    if (result != ERROR_SUCCESS || !changed)
        return result;
    QString reason;
    const bool written = writeHive(path, hive, &reason);
    {
        // Our own write may land within the file time's resolution of the last one.
        HiveCache& c = cache();
        QMutexLocker guard(&c.lock);
        // The entry is dropped rather than filled with the new hive, so the next snapshot reads
        // the file as it now lies.
        c.entries.remove(path);
    }
    return written ? ERROR_SUCCESS : failedSave(which, path, Failure::Refused, reason, ERROR_ACCESS_DENIED);
}

void addKeyWithParents(Hive& hive, const QString& path, bool& changed)
{
    // Every prefix gets a key: "A\\B\\C" adds "A", "A\\B" and "A\\B\\C" where missing, while
    // existing ones keep their stored spelling.
    const QStringList parts = path.split(QLatin1Char('\\'));
    QString sofar;
    for (const QString& part : parts) {
        sofar = sofar.isEmpty() ? part : sofar + QLatin1Char('\\') + part;
        const QString lookup = lookupKey(sofar);
        if (!hive.contains(lookup)) {
            StoredKey key;
            key.path = sofar;
            hive.insert(lookup, key);
            changed = true;
        }
    }
}

} // namespace

QString RegistryStore::HivePath(RegHive hive)
{
    // An environment variable, when set and not empty, replaces the hive's location.
    const char* variable = hive == RegHive::CurrentUser ? "KEST_REGISTRY_USER" : "KEST_REGISTRY_MACHINE";
    const QString overridden = qEnvironmentVariable(variable);
    if (!overridden.isEmpty())
        return overridden;
    if (hive == RegHive::LocalMachine)
        return QStringLiteral("/etc/xdg/kestBrenlow/registry.json");
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kestBrenlow/registry.json");
}

void RegistryStore::SetSaveFailureListener(std::function<void(const SaveFailure&)> listener)
{
    SaveFailures& failures = saveFailures();
    QMutexLocker guard(&failures.lock);
    failures.listener = std::move(listener);
}

bool RegistryStore::KeyExists(RegHive hive, const QString& keyPath)
{
    const QString path = normalizePath(keyPath);
    // The empty path is the root, which always exists.
    return path.isEmpty() || snapshot(hive).contains(lookupKey(path));
}

long RegistryStore::CreateKey(RegHive hive, const QString& keyPath)
{
    const QString path = normalizePath(keyPath);
    if (path.isEmpty())
        return ERROR_SUCCESS;
    // Checked against the cached snapshot first, so an existing key costs neither the lock nor a
    // write; addKeyWithParents checks again under the lock.
    if (KeyExists(hive, path))
        return ERROR_SUCCESS;
    return modify(hive, [&](Hive& h, bool& changed) {
        addKeyWithParents(h, path, changed);
        return ERROR_SUCCESS;
    });
}

long RegistryStore::DeleteKey(RegHive hive, const QString& keyPath)
{
    const QString path = normalizePath(keyPath);
    // The root cannot be deleted.
    if (path.isEmpty())
        return ERROR_ACCESS_DENIED;
    return modify(hive, [&](Hive& h, bool& changed) {
        const QString lookup = lookupKey(path);
        if (!h.contains(lookup))
            return ERROR_FILE_NOT_FOUND;
        // The separator in the prefix makes deleting "A\\B" remove "A\\B\\C" but not "A\\BC".
        const QString prefix = lookup + QLatin1Char('\\');
        for (auto it = h.begin(); it != h.end();) {
            if (it.key() == lookup || it.key().startsWith(prefix))
                it = h.erase(it);
            else
                ++it;
        }
        changed = true;
        return ERROR_SUCCESS;
    });
}

long RegistryStore::QueryValue(RegHive hive, const QString& keyPath, const QString& name, RegValue* value)
{
    // Read from the snapshot without taking the lock file; value may be null to test only for
    // existence.
    const Hive h = snapshot(hive);
    const auto key = h.constFind(lookupKey(normalizePath(keyPath)));
    if (key == h.constEnd())
        return ERROR_FILE_NOT_FOUND;
    const auto stored = key->values.constFind(lookupKey(name));
    if (stored == key->values.constEnd())
        return ERROR_FILE_NOT_FOUND;
    if (value)
        *value = stored->value;
    return ERROR_SUCCESS;
}

long RegistryStore::SetValue(RegHive hive, const QString& keyPath, const QString& name, const RegValue& value)
{
    const QString path = normalizePath(keyPath);
    return modify(hive, [&](Hive& h, bool& changed) {
        auto key = h.find(lookupKey(path));
        // The key must already exist; it is not created here.
        if (key == h.end())
            return ERROR_FILE_NOT_FOUND;
        const QString lookup = lookupKey(name);
        auto existing = key->values.find(lookup);
        if (existing != key->values.end()) {
            // An existing value keeps its stored name spelling; changed is set even when the new
            // value equals the old, so the file is written anyway.
            existing->value = value;
        } else {
            key->values.insert(lookup, StoredValue{name, value});
        }
        changed = true;
        return ERROR_SUCCESS;
    });
}

long RegistryStore::DeleteValue(RegHive hive, const QString& keyPath, const QString& name)
{
    const QString path = normalizePath(keyPath);
    return modify(hive, [&](Hive& h, bool& changed) {
        auto key = h.find(lookupKey(path));
        if (key == h.end())
            return ERROR_FILE_NOT_FOUND;
        // Deleting an absent name still succeeds, just without a write.
        changed = key->values.remove(lookupKey(name)) > 0;
        return ERROR_SUCCESS;
    });
}

QStringList RegistryStore::SubKeyNames(RegHive hive, const QString& keyPath)
{
    const QString path = normalizePath(keyPath);
    // For the root the prefix is empty, so only top-level keys pass the one-part test below.
    const QString prefix = path.isEmpty() ? QString() : lookupKey(path) + QLatin1Char('\\');
    QStringList names;
    const Hive h = snapshot(hive);
    for (const StoredKey& key : h) {
        const QString lookup = lookupKey(key.path);
        // Skips keys outside the path and the key whose lookup equals the prefix itself.
        if (!lookup.startsWith(prefix) || lookup.size() == prefix.size())
            continue;
        const QString rest = key.path.mid(prefix.size());
        // Only direct children are listed: under "A", the key "A\\B" yields "B" while "A\\B\\C" is
        // skipped. Names come in lower-cased path order.
        if (!rest.contains(QLatin1Char('\\')))
            names.append(rest);
    }
    return names;
}

QStringList RegistryStore::ValueNames(RegHive hive, const QString& keyPath)
{
    QStringList names;
    const Hive h = snapshot(hive);
    // An absent key yields an empty list; names come in lower-cased order, spelled as stored.
    const auto key = h.constFind(lookupKey(normalizePath(keyPath)));
    if (key != h.constEnd()) {
        for (const StoredValue& stored : key->values)
            names.append(stored.name);
    }
    return names;
}

bool RegistryStore::QueryText(RegHive hive, const QString& keyPath, const QString& name, qsizetype maxBytes,
                              QString* text)
{
    RegValue value;
    if (QueryValue(hive, keyPath, name, &value) != ERROR_SUCCESS)
        return false;
    // A negative maxBytes means no limit; the limit applies to the stored bytes, terminator
    // included, so 6 accepts "ab" and rejects "abc".
    if ((value.type != REG_SZ && value.type != REG_EXPAND_SZ) || (maxBytes >= 0 && value.data.size() > maxBytes))
        return false;
    *text = value.ToString();
    return true;
}
