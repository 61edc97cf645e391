/*
 * Builds the process's reserved-name set with six names and hands out the one instance through a
 * function-local static.
 */
#include "model/kestCustPropReserved.h"

kestCustPropReserved::kestCustPropReserved() : kestStringSet(false, 257)
{
    Add(QStringLiteral("Description"), 2);
    Add(QStringLiteral("Number"), 2);
    Add(QStringLiteral("Revision"), 1);
    Add(QStringLiteral("Author"), 1);
    Add(QStringLiteral("Project"), 1);
    Add(QStringLiteral("Status"), 1);
}

kestCustPropReserved& GetCustPropReserved()
{
    static kestCustPropReserved instance;
    return instance;
}
