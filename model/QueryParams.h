#pragma once
// One question passed along the nesting of document records: which layer
// answers (1 document, 2 revision, 3 configuration, 4 referenced document),
// which field (0 name, 1 revision, 2 project, 3 configuration name, 4 user)
// and how (1 answer or pass up, 3 pass up from the configuration where the
// question starts, 0 and 2 no answer). Always passed by value.

#include <QtGlobal>

class QueryParams
{
public:
    enum
    {
        levelDocument = 1,
        levelRevision = 2,
        levelConfiguration = 3,
        levelItem = 4
    };
    enum
    {
        fieldName = 0,
        fieldRevision = 1,
        fieldProject = 2,
        fieldConfiguration = 3,
        fieldUser = 4
    };
    enum
    {
        modeNone = 0,
        modeAnswer = 1,
        modeInactive = 2,
        modeSkipFirst = 3
    };

    // A default question asks nothing of anyone.
    QueryParams() = default;
    QueryParams(qint32 level, qint32 fieldId, qint32 mode) : m_Level(level), m_FieldId(fieldId), m_Mode(mode)
    {
    }
    QueryParams(const QueryParams&) = default;
    QueryParams& operator=(const QueryParams&) = default;
    virtual ~QueryParams() = default;

    bool IsActiveMode() const { return m_Mode == modeAnswer || m_Mode == modeSkipFirst; }
    bool IsInactiveMode() const { return m_Mode == modeNone || m_Mode == modeInactive; }

    qint32 m_Level = 0;
    qint32 m_FieldId = 0;
    qint32 m_Mode = modeNone;
};
