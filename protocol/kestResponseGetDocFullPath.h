#pragma once
// The full vault path of a document. The body is the path alone: no error
// travels, so a read keeps code 0.

#include "protocol/XMLStore.h"
#include "protocol/kestResponseInfo.h"

#include <QString>

class kestResponseGetDocFullPath : public kestResponseInfo
{
public:
    void SetDocFullPath(const QString& docFullPath) { m_DocFullPath = docFullPath; }
    QString GetDocFullPath() const { return m_DocFullPath; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        store.WriteString("DocFullPath", m_DocFullPath);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        m_DocFullPath = store.ReadString("DocFullPath");
        return 1;
    }

private:
    QString m_DocFullPath;
};
