#pragma once
// A table kept by columns: a list of string lists, each list one column. The
// record owns every list.

#include "protocol/XMLObj.h"

#include <QList>
#include <QStringList>

class kestArrayOfCStringArrays : public XMLObj
{
public:
    kestArrayOfCStringArrays() = default;
    ~kestArrayOfCStringArrays() override = default;

    kestArrayOfCStringArrays(const kestArrayOfCStringArrays&) = delete;
    kestArrayOfCStringArrays& operator=(const kestArrayOfCStringArrays&) = delete;

    // Null for an index outside the array.
    QStringList* GetList(int index);
    const QStringList* GetList(int index) const;
    int GetSize() const { return int(m_Columns.size()); }

    // Replaces the lists with count empty ones; false for a count below 1.
    bool Allocate(int count);
    void RemoveAll();

    // "Size", then every list as a string array.
    int Write(XMLStore& store) const override;
    // Replaces the lists with the ones received.
    int Read(XMLStore& store) override;

protected:
    QList<QStringList> m_Columns;
};

// The unused documents that are not revision-managed: six columns, one string
// per document in each.
class kestUnusedNonRevManagedDocsInfo : public kestArrayOfCStringArrays
{
public:
    static constexpr int kColumns = 6;

    void Initialize();
    bool IsInitialized() const { return m_Initialized != 0; }

    // Initialises first when needed, then appends the i-th string to list i.
    void AddRow(const QString& c0, const QString& c1, const QString& c2, const QString& c3, const QString& c4,
                const QString& c5);
    // Does nothing until initialised; an index a list does not hold raises
    // the framework's invalid-argument exception.
    void GetRow(int index, QString& c0, QString& c1, QString& c2, QString& c3, QString& c4,
                QString& c5) const;
    int GetRowCount() const;
    bool HasRows() const { return GetRowCount() > 0; }

    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

private:
    qint32 m_Initialized = 0;
};

// The statuses each document asked about may take: list i for document i.
class kestArrayValidStatuses : public kestArrayOfCStringArrays
{
};
