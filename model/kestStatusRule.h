#pragma once
// The rules attached to a workflow status. Each kind is a class of its own;
// its number travels in front of its values in the positional stream, and
// every rule also writes and parses a one-line rule text.

#include "protocol/XMLObj.h"
#include "protocol/kestError.h"

#include <QString>
#include <QStringList>

class XMLStore;

class kestStatusRule : public virtual XMLObj
{
public:
    // The kind, 1 to 7.
    virtual int GetType() const = 0;
    // A new rule of the same class and values, owned by the caller.
    virtual kestStatusRule* Clone() const = 0;
    virtual QString GetRuleText() const = 0;
    // Code 0 and an empty message on success; a refused text leaves the rule
    // as it was.
    virtual kestError ParseRuleText(QString text) = 0;
};

// The text-to-int conversion the rule texts use: leading blanks and a sign,
// then digits up to the first non-digit; no digits give 0. Values beyond the
// int range stop at its ends.
int kestRuleDecimalValue(QStringView text);

class kestStatusRuleFactory
{
public:
    enum
    {
        typeCheckInRevRestriction = 1,
        typeMoveToProject = 2,
        typeChangeOwner = 3,
        typeCheckInChangeStatus = 4,
        typeAccessControl = 5,
        typeChangeFromSubsequentItem = 6,
        typeChangeOtherRevsStatus = 7
    };

    virtual ~kestStatusRuleFactory() = default;

    // A new default rule of the kind, or null for a number outside 1 to 7.
    static kestStatusRule* Create(int kind);
    // "Type", then the rule's values; 0 and nothing written for a null rule or
    // a store that is not writing.
    static int Write(XMLStore& store, const kestStatusRule* rule);
    // Reads "Type" and, for a known kind, the rule's values. A kind outside
    // 1 to 7 gives null after only the "Type" was read: the stream holds no
    // lengths, so the caller cannot step over that rule's values.
    static kestStatusRule* Read(XMLStore& store);

private:
    kestStatusRuleFactory() = default;
};

class kestStatusRuleCheckInRevRestriction : public kestStatusRule
{
public:
    int GetType() const override { return kestStatusRuleFactory::typeCheckInRevRestriction; }
    kestStatusRule* Clone() const override;
    QString GetRuleText() const override;
    kestError ParseRuleText(QString text) override;
    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

    // False for an index outside 0 to 3.
    bool GetAllow(int index) const;
    void SetAllow(int index, bool allow);

private:
    bool m_Allow[4] = {false, false, false, false};
};

class kestStatusRuleMoveToProject : public kestStatusRule
{
public:
    int GetType() const override { return kestStatusRuleFactory::typeMoveToProject; }
    kestStatusRule* Clone() const override;
    QString GetRuleText() const override { return m_project; }
    kestError ParseRuleText(QString text) override;
    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

    QString GetProject() const { return m_project; }
    void SetProject(const QString& project) { m_project = project; }

private:
    QString m_project;
};

class kestStatusRuleChangeOwner : public kestStatusRule
{
public:
    int GetType() const override { return kestStatusRuleFactory::typeChangeOwner; }
    kestStatusRule* Clone() const override;
    QString GetRuleText() const override { return m_owner; }
    kestError ParseRuleText(QString text) override;
    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

    QString GetOwner() const { return m_owner; }
    void SetOwner(const QString& owner) { m_owner = owner; }

private:
    QString m_owner;
};

// What the check-in status rule and the other-revisions rule share: a
// behaviour number and, for behaviour 5, the name of a status.
class kestStatusRuleBehaviorStatus : public kestStatusRule
{
public:
    static constexpr int kNamedStatus = 5;

    QString GetRuleText() const override;
    kestError ParseRuleText(QString text) override;
    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

    int GetBehavior() const { return m_Behavior; }
    QString GetStatus() const { return m_Status; }
    // The status text is kept only for the named-status behaviour.
    void SetBehavior(int behavior, const QString& status);

private:
    qint32 m_Behavior = 0;
    QString m_Status;
};

class kestStatusRuleCheckInChangeStatus : public kestStatusRuleBehaviorStatus
{
public:
    int GetType() const override { return kestStatusRuleFactory::typeCheckInChangeStatus; }
    kestStatusRule* Clone() const override;
};

class kestStatusRuleChangeOtherRevsStatus : public kestStatusRuleBehaviorStatus
{
public:
    int GetType() const override { return kestStatusRuleFactory::typeChangeOtherRevsStatus; }
    kestStatusRule* Clone() const override;
};

class kestStatusRuleAccessControl : public kestStatusRule
{
public:
    int GetType() const override { return kestStatusRuleFactory::typeAccessControl; }
    kestStatusRule* Clone() const override;
    QString GetRuleText() const override;
    kestError ParseRuleText(QString text) override;
    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

    bool GetReadRestriction() const { return m_ReadRestriction; }
    void SetReadRestriction(bool restrict) { m_ReadRestriction = restrict; }
    bool GetWriteRestriction() const { return m_WriteRestriction; }
    void SetWriteRestriction(bool restrict) { m_WriteRestriction = restrict; }
    void SetReadExceptions(const QStringList& names);
    void SetWriteExceptions(const QStringList& names);
    // Replace the caller's list with a copy; return the number of names.
    int GetReadExceptions(QStringList& names) const;
    int GetWriteExceptions(QStringList& names) const;
    int GetChanged() const { return m_Changed; }

private:
    bool m_ReadRestriction = false;
    bool m_WriteRestriction = false;
    QStringList m_ReadExceptions;
    QStringList m_WriteExceptions;
    int m_Changed = 1;
};

class kestStatusRuleChangeFromSubsequentItem : public kestStatusRule
{
public:
    int GetType() const override { return kestStatusRuleFactory::typeChangeFromSubsequentItem; }
    kestStatusRule* Clone() const override;
    QString GetRuleText() const override { return m_Allowed ? QStringLiteral("1") : QStringLiteral("0"); }
    kestError ParseRuleText(QString text) override;
    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

    bool GetAllowed() const { return m_Allowed; }
    void SetAllowed(bool allowed) { m_Allowed = allowed; }

private:
    bool m_Allowed = true;
};
