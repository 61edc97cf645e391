#pragma once
// The title blocks of a sample drawing: each block's name with the names of
// its attributes. The base classes are what the DWG reader fills; the
// derived ones add the positional-stream form.

#include "platform/CObject.h"
#include "protocol/XMLObj.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class XMLStore;

class kestBaseAcadBlockAttributeData : public CObject
{
public:
    kestBaseAcadBlockAttributeData() = default;
    explicit kestBaseAcadBlockAttributeData(const QString& blockName) : m_BlockName(blockName) {}
    ~kestBaseAcadBlockAttributeData() override = default;

    QString GetBlockName() const { return m_BlockName; }
    void SetBlockName(const QString& name) { m_BlockName = name; }
    QStringList& GetAttributeNames() { return m_AttributeNames; }
    const QStringList& GetAttributeNames() const { return m_AttributeNames; }
    void SetAttributeNames(const QStringList& names) { m_AttributeNames = names; }

protected:
    QString m_BlockName;
    QStringList m_AttributeNames;
};

class kestAcadBlockAttributeData : public kestBaseAcadBlockAttributeData, public XMLObj
{
public:
    kestAcadBlockAttributeData() = default;
    explicit kestAcadBlockAttributeData(const QString& blockName) : kestBaseAcadBlockAttributeData(blockName)
    {
    }

    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;
};

// Owns its blocks; no two share a name, compared without case.
class kestBaseAcadAttributeArray
{
public:
    kestBaseAcadAttributeArray() = default;
    virtual ~kestBaseAcadAttributeArray();
    kestBaseAcadAttributeArray(const kestBaseAcadAttributeArray&) = delete;
    kestBaseAcadAttributeArray& operator=(const kestBaseAcadAttributeArray&) = delete;

    int GetSize() const { return int(m_blocks.size()); }
    kestBaseAcadBlockAttributeData* GetAt(int index) const { return m_blocks.value(index); }

    // Takes the block over: appended, or deleted when a block of that name is
    // already held. Returns the block the array holds under that name, so no
    // caller keeps a pointer that may have been deleted; null for a null block.
    kestBaseAcadBlockAttributeData* AddUnique(std::unique_ptr<kestBaseAcadBlockAttributeData> block);
    // Adds a copy of every block of the other array, through AddUnique.
    virtual void AppendCopies(const kestBaseAcadAttributeArray& other);
    void RemoveAll();

protected:
    virtual kestBaseAcadBlockAttributeData* NewBlock(const QString& blockName) const;

    QList<kestBaseAcadBlockAttributeData*> m_blocks;

private:
    // Each held block by its case-folded name: a drawing with thousands of
    // blocks is read without comparing every new name against every held one.
    QHash<QString, kestBaseAcadBlockAttributeData*> m_byName;
};

class kestAcadAttributeArray : public kestBaseAcadAttributeArray, public XMLObj
{
public:
    int Write(XMLStore& store) const override;
    // Replaces the content; a repeated block name keeps the first block.
    int Read(XMLStore& store) override;

protected:
    // The copies are of the kind that travels.
    kestBaseAcadBlockAttributeData* NewBlock(const QString& blockName) const override;
};
