#include "platform/CStringArray.h"

#include "platform/CArchive.h"

IMPLEMENT_SERIAL(CStringArray, 0)

namespace {
// Archives re-create rows by class name, so the class is known from the start.
[[maybe_unused]] const bool registered = (CRuntimeClass::Register(RUNTIME_CLASS(CStringArray)), true);
} // namespace

void CStringArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(quint32(m_strings.size()));
        for (const QString& text : std::as_const(m_strings))
            ar.WriteString(text);
        return;
    }
    const quint32 count = ar.ReadCount(sizeof(QString));
    QStringList strings;
    for (quint32 i = 0; i < count; ++i)
        strings.append(ar.ReadString());
    m_strings = strings;
}
