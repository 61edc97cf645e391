#pragma once
// The summary of one document behind its presence word ("Store"). The
// connection lends the caller's summary; a presence of 0 leaves it untouched.

#include "model/kestDocumentSummary.h"
#include "protocol/kestResponseInfoTempl.h"

class kestResponseGetDocumentSummary : public kestResponseInfoTempl<kestDocumentSummary>
{
public:
    // Installs the caller's summary, borrowed; the record held before is
    // handed back and is the caller's from then on.
    kestDocumentSummary* SetSummary(kestDocumentSummary* summary) { return SetPayload(summary, false); }
    // Never creates a record.
    kestDocumentSummary* GetSummary() const { return GetPayload(); }
};
