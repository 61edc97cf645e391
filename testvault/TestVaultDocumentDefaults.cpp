#include "testvault/TestVaultDocumentDefaults.h"

#include "testvault/TestVaultState.h"

TestVaultDocumentSummary TestVaultDocumentDefaults(const TestVaultState& state)
{
    const TestVaultRevisionInfo scheme = state.RevisionScheme();
    TestVaultDocumentSummary summary;
    summary.StatusPropertyName = QStringLiteral("Status");
    // A sequential scheme counts from 1; otherwise the first value of each
    // level in use, joined by its separator.
    if (scheme.UseSequentialRev) {
        summary.PrimaryRev = QStringLiteral("1");
    } else {
        summary.PrimaryRev = scheme.PrimaryScheme.value(0, QStringLiteral("A"));
        if (scheme.SecondaryType != 0)
            summary.SecondaryRev = scheme.SecondaryScheme.value(0);
    }
    summary.DefaultRev = summary.PrimaryRev;
    if (!summary.SecondaryRev.isEmpty())
        summary.DefaultRev += scheme.PrimarySeparator + summary.SecondaryRev;
    summary.WorkingRev = scheme.WorkingCopy;
    return summary;
}
