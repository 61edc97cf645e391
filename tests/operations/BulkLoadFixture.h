#pragma once
// The bulk load suites' common start: both connections to the running test
// vault and an empty folder of the user's files in the test's own folder.

#include "support/PageFixture.h"

#include <QDir>
#include <QTemporaryDir>

class BulkLoadTestBase : public PageTestBase
{
protected:
    void SetUp() override
    {
        PageTestBase::SetUp();
        ASSERT_TRUE(app.m_connection.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "ann",
                                          "pw", 2, 0));
        ASSERT_TRUE(m_dir.isValid());
        m_data = m_dir.filePath(QStringLiteral("data"));
        ASSERT_TRUE(QDir().mkpath(m_data));
    }

    QString data(const QString& relative) const { return m_data + QLatin1Char('/') + relative; }

    QTemporaryDir m_dir;
    QString m_data;
};
