#pragma once
// Whether each document may take the status asked for: one error record per
// document, behind their count. The response has no error of its own on the
// wire; after a read its own code stays 0.

#include "protocol/kestError.h"
#include "protocol/kestResponseInfo.h"

#include <QList>

class kestResponseArrayValidateStatusValue : public kestResponseInfo
{
public:
    const QList<kestError>& GetResults() const { return m_results; }
    void SetResults(const QList<kestError>& results) { m_results = results; }

    // "Size", then each record's "Err" and "Message".
    int Write(XMLStore& store) const override;
    // A size below 1 leaves the list as it was.
    int Read(XMLStore& store) override;

private:
    QList<kestError> m_results;
};
