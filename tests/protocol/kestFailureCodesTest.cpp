// What stops an exchange becomes its port's code, in one place for all three.
#include "platform/CException.h"
#include "protocol/XMLStoreException.h"
#include "protocol/kestError.h"
#include "protocol/kestException.h"
#include "protocol/kestFailureCodes.h"

#include <gtest/gtest.h>

#include <new>

TEST(kestFailureCodes, EachKindOfFailureGivesItsCode)
{
    // The admin port's codes: apart from one another, so a mix-up shows.
    const kestFailureCodes codes{46, 45, 44, 43, 42, 41};
    struct Case
    {
        const char* name;
        std::function<void()> step;
        int code;
    } cases[] = {
        {"nothing thrown", [] {}, 0},
        {"memory", [] { AfxThrowMemoryException(); }, 46},
        {"allocation", [] { throw std::bad_alloc(); }, 46},
        {"archive", [] { AfxThrowArchiveException(CArchiveException::endOfFile); }, 45},
        {"file", [] { AfxThrowFileException(CFileException::genericException); }, 44},
        {"broken store", [] { throw new XMLStoreException(QStringLiteral("short")); }, 42},
        {"a thrown code", [] { throw 77; }, 77},
        {"a thrown 0", [] { throw 0; }, 41},
        {"a request exception", [] { throw new kestException(23); }, 23},
        {"a request error", [] { throw kestError(30); }, 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunForFailureCode(c.step, codes), c.code) << c.name;
}
