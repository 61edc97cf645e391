#include "app/controls/kestIconStore.h"

#include "app/PathUtils.h"
#include "platform/Collate.h"

#include <initializer_list>

kestIconStore::kestIconStore(int hashSize)
{
    if (hashSize > 0)
        m_map.reserve(hashSize);
}

bool kestIconStore::SetIndex(const QString& key, int index)
{
    m_map.insert(key.toLower(), index);
    return true;
}

int kestIconStore::GetIndex(const QString& key) const
{
    return m_map.value(key.toLower(), -1);
}

bool kestIconStore::Contains(const QString& key) const
{
    return m_map.contains(key.toLower());
}

bool kestIconStore::Remove(const QString& key)
{
    return m_map.remove(key.toLower());
}

bool kestIconStore::RemoveAll()
{
    m_map.clear();
    return true;
}

namespace {

bool matchesAny(const QString& text, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (CollateNoCase(text, QString::fromLatin1(name)) == 0)
            return true;
    return false;
}

} // namespace

bool GetQvDocumentKind(const QString& path, int& kind)
{
    kind = kQvDocumentNone;
    if (path.isEmpty())
        return false;
    const QString extension = ExtensionFromPath(path);
    if (extension.isEmpty()) {
        const QString name = FileNameFromPath(path);
        if (matchesAny(name, {"_tvrprt", "_prtdot"}))
            kind = kQvDocumentPart;
        else if (matchesAny(name, {"_tvrasm", "_asmdot"}))
            kind = kQvDocumentAssembly;
        else if (matchesAny(name, {"_tvrdrw", "_drwdot"}))
            kind = kQvDocumentDrawing;
        return kind != kQvDocumentNone;
    }
    if (matchesAny(extension, {"tvrprt", "prtdot", "tvrlfp", "tvrblk", "prt"}))
        kind = kQvDocumentPart;
    else if (matchesAny(extension, {"tvrasm", "asmdot", "asm"}))
        kind = kQvDocumentAssembly;
    else if (matchesAny(extension, {"tvrdrw", "drwdot", "drw"}))
        kind = kQvDocumentDrawing;
    return kind != kQvDocumentNone;
}
