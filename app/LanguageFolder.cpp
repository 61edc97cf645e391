/*
 * Chooses the interface language and finds its resource folder. The user's locale becomes a
 * Windows-style language id, then a folder name cached as "/lang/<name>"; a set English switch in
 * the newest CAD settings key overrides the locale. GetResourceFolder and GetCadLanguageFolder
 * append that suffix to the program's folder or the CAD server's folder, falling back to English
 * or to the resource folder. Both caches share one mutex, and an empty cache means not yet
 * computed.
 */
#include "app/LanguageFolder.h"

#include "app/PathUtils.h"
#include "platform/MessageBox.h"
#include "platform/RegistryStore.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMutex>

QString LanguageFolderName(LANGID language)
{
    // MAKELANGID puts the sublanguage above bit 10 and the primary in the low ten bits:
    // MAKELANGID(0x04, 2) is 2052, giving primary 4, sub 2 and "chinese-simplified".
    const int primary = language & 0x3FF;
    const int sub = language >> 10;
    switch (primary) {
    case 0x11: return QStringLiteral("japanese");
    case 0x0C: return QStringLiteral("french");
    case 0x15: return QStringLiteral("polish");
    case 0x04:
        // Chinese sublanguages 3 to 5, which GetUserDefaultLangID gives for Hong Kong, Singapore
        // and the rest, have no folder and get English.
        return sub == 1 ? QStringLiteral("chinese") : sub == 2 ? QStringLiteral("chinese-simplified")
                                                               : QStringLiteral("english");
    case 0x07: return QStringLiteral("german");
    case 0x0A: return QStringLiteral("spanish");
    case 0x10: return QStringLiteral("italian");
    case 0x19: return QStringLiteral("russian");
    case 0x12: return QStringLiteral("korean");
    case 0x05: return QStringLiteral("czech");
    case 0x16: return sub == 1 ? QStringLiteral("portuguese-brazilian") : QStringLiteral("english");
    case 0x1F: return QStringLiteral("turkish");
    default: return QStringLiteral("english");
    }
}

LANGID GetUserDefaultLangID()
{
    const QLocale locale;
    switch (locale.language()) {
    case QLocale::Japanese: return MAKELANGID(0x11, 1);
    case QLocale::French: return MAKELANGID(0x0C, 1);
    case QLocale::Polish: return MAKELANGID(0x15, 1);
    case QLocale::Chinese: {
        // Traditional script (Taiwan) is sublanguage 1, simplified (China) 2;
        // Hong Kong, Macao and Singapore have sublanguages of their own.
        const QLocale::Territory t = locale.territory();
        if (t == QLocale::Taiwan)
            return MAKELANGID(0x04, 1);
        if (t == QLocale::China)
            return MAKELANGID(0x04, 2);
        return MAKELANGID(0x04, t == QLocale::HongKong ? 3 : t == QLocale::Singapore ? 4 : 5);
    }
    case QLocale::German: return MAKELANGID(0x07, 1);
    case QLocale::Spanish: return MAKELANGID(0x0A, 1);
    case QLocale::Italian: return MAKELANGID(0x10, 1);
    case QLocale::Russian: return MAKELANGID(0x19, 1);
    case QLocale::Korean: return MAKELANGID(0x12, 1);
    case QLocale::Czech: return MAKELANGID(0x05, 1);
    case QLocale::Portuguese: return MAKELANGID(0x16, locale.territory() == QLocale::Brazil ? 1 : 2);
    case QLocale::Turkish: return MAKELANGID(0x1F, 1);
    // Primary 0x09 is no case in LanguageFolderName, so any unlisted language ends in "english".
    default: return MAKELANGID(0x09, 1);
    }
}

namespace {
QMutex g_cacheLock;
QString g_languageSuffix;
QString g_resourceFolder;
} // namespace

const QString& GetLanguageFolder()
{
    QMutexLocker locker(&g_cacheLock);
    // The suffix always starts with "/lang/", so once set it stays non-empty and the registry is
    // read on the first call only.
    if (g_languageSuffix.isEmpty()) {
        const QString name =
            IsCadUseEnglishLanguage() ? QStringLiteral("english") : LanguageFolderName(GetUserDefaultLangID());
        g_languageSuffix = QStringLiteral("/lang/") + name;
    }
    return g_languageSuffix;
}

QString OpenCadSettingsKey()
{
    static const char* const versions[] = {"Tavrin 2003", "Tavrin 2002", "Tavrin 2001Plus",
                                           "Tavrin 2001", "Tavrin 2000", "Tavrin 99"};
    // Newest version first; the first existing key wins, so an older install's setting is ignored
    // beside a newer one.
    for (const char* version : versions) {
        const QString path = QStringLiteral("Software\\Tavrin\\") + QLatin1String(version);
        if (RegistryStore::KeyExists(RegHive::CurrentUser, path))
            return path;
    }
    return QString();
}

bool IsCadUseEnglishLanguage()
{
    const QString cadKey = OpenCadSettingsKey();
    if (cadKey.isEmpty())
        return false;
    RegValue value;
    // Only a four-byte value counts; any nonzero byte means set, and a missing key or a value of
    // another size leaves the locale to decide.
    if (RegistryStore::QueryValue(RegHive::CurrentUser, cadKey + QStringLiteral("\\General"),
                                  QStringLiteral("Use English language"), &value) != ERROR_SUCCESS ||
        value.data.size() != 4)
        return false;
    return value.data != QByteArray(4, '\0');
}

bool GetClientModuleFolder(QString& folder)
{
    // No client library is ever loaded beside the program here: its own folder answers.
    folder = QCoreApplication::applicationDirPath();
    return !folder.isEmpty();
}

QString FindResourceFolder(const QString& moduleFolder, const QString& languageSuffix, bool complain)
{
    const QString wanted = moduleFolder + languageSuffix;
    if (FolderExists(wanted))
        return wanted;
    const QString english = moduleFolder + QStringLiteral("/lang/english");
    if (FolderExists(english))
        return english;
    if (complain)
        AfxMessageBox(QStringLiteral("The ") + wanted +
                          QStringLiteral(" directory could not be found. \nYou may need to reinstall."),
                      MB_OK);
    return QString();
}

const QString& GetResourceFolder(bool complain)
{
    // Fetched before locking: GetLanguageFolder takes the same non-recursive mutex, so calling it
    // under the lock would deadlock.
    const QString suffix = GetLanguageFolder();
    QMutexLocker locker(&g_cacheLock);
    // Only a found folder is cached; an empty result lets the next call search, and perhaps
    // complain, again.
    if (g_resourceFolder.isEmpty()) {
        QString module;
        if (GetClientModuleFolder(module))
            g_resourceFolder = FindResourceFolder(module, suffix, complain);
    }
    return g_resourceFolder;
}

bool IsNonEnglishLanguage()
{
    return GetLanguageFolder().compare(QLatin1String("/lang/english"), Qt::CaseInsensitive) != 0;
}

namespace {

// The class registrations: the user's own first, then the machine's.
bool readClassesDefault(const QString& keyBelowClasses, QString* text)
{
    for (RegHive hive : {RegHive::CurrentUser, RegHive::LocalMachine}) {
        RegValue value;
        // A value over 520 bytes passes on to the machine hive, but one that reads and converts to
        // empty text ends the search with false.
        if (RegistryStore::QueryValue(hive, QStringLiteral("Software\\Classes\\") + keyBelowClasses, QString(),
                                      &value) == ERROR_SUCCESS &&
            value.data.size() <= 520) {
            *text = value.ToString();
            return !text->isEmpty();
        }
    }
    return false;
}

} // namespace

bool GetCadLanguageFolder(QString& folder)
{
    folder.clear();
    QString clsid;
    QString server;
    // For a LocalServer32 of "C:\Cad\cad.exe" and suffix "/lang/french" the folder is
    // "C:\Cad/lang/french".
    if (readClassesDefault(QStringLiteral("Quorlan.Application\\CLSID"), &clsid) &&
        readClassesDefault(QStringLiteral("CLSID\\%1\\LocalServer32").arg(clsid), &server)) {
        const qsizetype cut = std::max(server.lastIndexOf(QLatin1Char('\\')), server.lastIndexOf(QLatin1Char('/')));
        // No separator, or one only at index 0, leaves the folder empty, so the resource folder is
        // used.
        if (cut > 0)
            folder = server.left(cut) + GetLanguageFolder();
    }
    if (!folder.isEmpty() && FolderExists(folder))
        return true;
    // The fallback may be empty; false tells the caller the folder is not the CAD program's.
    folder = GetResourceFolder(false);
    return false;
}
