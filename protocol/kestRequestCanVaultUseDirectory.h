/*
 * Carries one folder path as request 86; its body begins with the base class's "Request" int and
 * then "Directory".
 */
#pragma once
// Asks whether the vault may use a folder.

#include "protocol/XMLStore.h"
#include "protocol/kestRequestInfo.h"

#include <QString>

class kestRequestCanVaultUseDirectory : public kestRequestInfo
{
public:
    kestRequestCanVaultUseDirectory() = default;

    void SetDirectory(const QString& directory) { m_Directory = directory; }
    QString GetDirectory() const { return m_Directory; }

    int IsValid() const override { return !m_Directory.isEmpty(); }
    int GetRequestCode() const override { return 86; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        kestRequestInfo::Write(store);
        store.WriteString("Directory", m_Directory);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        // Reading the base part first takes the leading "Request" int so that "Directory" comes
        // next in order; the code read there is dropped.
        kestRequestInfo::Read(store);
        m_Directory = store.ReadString("Directory");
        return 1;
    }

private:
    QString m_Directory;
};
