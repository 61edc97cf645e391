#pragma once
// The vault's revision scheme: up to three levels, each a list of values or
// a range, with the separators between them. Both serialised forms use one
// order.

#include "platform/CObject.h"
#include "protocol/XMLObj.h"

#include <QString>
#include <QStringList>

class kestRevisionInfo : public CObject, public XMLObj
{
    DECLARE_SERIAL(kestRevisionInfo)

public:
    // The kinds of a level.
    enum LevelType
    {
        typeNone = 0,
        // The entries are the values, in order.
        typeList = 1,
        // The first two entries are the first and last value.
        typeRange = 2
    };

    kestRevisionInfo() = default;
    ~kestRevisionInfo() override = default;

    // Loading appends to the lists.
    void Serialize(CArchive& ar) override;
    int Write(XMLStore& store) const override;
    // Replaces the lists.
    int Read(XMLStore& store) override;

    QStringList m_PrimaryScheme;
    QStringList m_SecondaryScheme;
    QStringList m_TertiaryScheme;
    QString m_PrimarySeparator;
    QString m_SecondarySeparator;
    QString m_WorkingCopy;
    qint32 m_TrailingRevOptional = 0;
    qint32 m_UseSequentialRev = 0;
    qint32 m_PrimaryType = typeNone;
    qint32 m_SecondaryType = typeNone;
    qint32 m_TertiaryType = typeNone;
};

// Which parts of the scheme are defined: four flags the server sets.
class kestRevSchemeInfo : public XMLObj
{
public:
    static constexpr int kFlags = 4;

    kestRevSchemeInfo() = default;
    kestRevSchemeInfo(const kestRevSchemeInfo&) = default;
    kestRevSchemeInfo& operator=(const kestRevSchemeInfo&) = default;
    ~kestRevSchemeInfo() override = default;

    bool IsDefined0() const { return m_Defined[0] != 0; }
    bool IsDefined1() const { return m_Defined[1] != 0; }
    bool IsDefined2() const { return m_Defined[2] != 0; }
    bool IsDefined3() const { return m_Defined[3] != 0; }

    // "Defined" four times, the values as they are.
    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

    qint32 m_Defined[kFlags] = {};
};
