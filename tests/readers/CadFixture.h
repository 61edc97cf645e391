#pragma once
// CAD documents for the readers' tests: an empty file on disk (the readers
// ask that it exists) whose content the fake component serves.

#include "FakeDocumentManager.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class CadFixture : public ::testing::Test
{
protected:
    FakeDocumentData& Add(const QString& name, FakeDocumentData data = {})
    {
        const QString path = Path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        m_fake.documents.insert(path, std::move(data));
        return m_fake.documents[path];
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // No call left a document open.
    void ExpectAllClosed() const { EXPECT_EQ(m_fake.openDocuments, 0); }

    QTemporaryDir m_dir;
    FakeDocumentManager m_fake;
};
