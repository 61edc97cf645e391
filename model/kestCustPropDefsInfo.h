#pragma once
// The vault's custom property definitions: each name with its required flag,
// value kind and, for the list kinds, the allowed values.

#include "protocol/XMLObj.h"
#include "protocol/kestError.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class kestStringSet;

class kestCustPropDefEntry : public XMLObj
{
public:
    // The list kinds: values of the enforced kind must be among the allowed
    // ones; the other list kind only offers them.
    static constexpr qint32 kTypeEnforcedList = 2;
    static constexpr qint32 kTypeOpenList = 3;

    kestCustPropDefEntry();
    ~kestCustPropDefEntry() override;
    kestCustPropDefEntry(const kestCustPropDefEntry& other);
    kestCustPropDefEntry& operator=(const kestCustPropDefEntry& other);

    QString GetName() const { return m_Name; }
    qint32 GetSystem() const { return m_System; }
    bool IsRequired() const { return m_Required != 0; }
    qint32 GetType() const { return m_Type; }

    // The trimmed text becomes the name and its reserved kind the System
    // value; a blank text changes nothing and gives false.
    bool SetName(const QString& name);
    void SetRequired(bool required) { m_Required = required ? 1 : 0; }
    bool SetNameAndRequired(const QString& name, bool required);
    // Another type drops the allowed values.
    bool SetType(qint32 type);
    void SetSystemFlag(bool flag) { m_System = flag ? 2 : 0; }
    bool HasSystemFlag() const { return m_System == 2; }

    // The lookup cache of the allowed values, made on first use.
    kestStringSet* GetAllowedValueSet();
    // Only for the list kinds; a value already allowed (with case) gives false.
    bool AddAllowedValue(const QString& value);
    int GetAllowedValues(QStringList& values) const;

    bool IsValueCheckExempt() const;
    // Throws a kestError by value when the value does not fit the definition.
    void ValidateValue(const QString& value);
    // Code 65 for a blank name; otherwise refreshes System from the reserved names.
    kestError ValidateName();

    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

private:
    // The list's validation reads the names without copying them.
    friend class kestCustPropDefsInfo;

    void clearValues();

    QString m_Name;
    qint32 m_System = 0;
    qint32 m_Required = 0;
    qint32 m_Type = 0;
    QStringList m_StringArray;
    std::unique_ptr<kestStringSet> m_valueSet;
};

class kestCustPropDefsInfo : public XMLObj
{
public:
    // A position in the list: the index of the next entry to hand out.
    using Cursor = qsizetype;

    kestCustPropDefsInfo() = default;
    ~kestCustPropDefsInfo() override = default;
    kestCustPropDefsInfo(const kestCustPropDefsInfo& other);
    kestCustPropDefsInfo& operator=(const kestCustPropDefsInfo& other);

    // Appends a new empty entry, owned by the list.
    kestCustPropDefEntry* AddEntry();
    int GetCount() const { return int(m_entries.size()); }

    // The caller's cursor, or the list's own when none is given.
    void ResetIterator(Cursor* cursor = nullptr);
    kestCustPropDefEntry* GetNext(Cursor* cursor = nullptr);

    // The first entry whose name equals the text without regard to case.
    kestCustPropDefEntry* FindByName(const QString& name) const;
    bool RemoveByName(const QString& name);
    void RemoveAll();
    bool HasUserDefinitions() const;

    // 65 for a blank name, 66 for a name given twice (without regard to
    // case); the first failing entry decides.
    kestError Validate();

    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

private:
    std::vector<std::unique_ptr<kestCustPropDefEntry>> m_entries;
    Cursor m_position = 0;
};
