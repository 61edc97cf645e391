#pragma once
// Chooses how many copy-project rows change at once: the rows whose new
// name, number or description matches a search text (the whole cell or a
// part of it, with or without regard to case) get the text replaced, or a
// text added in front or at the end, and may be checked or unchecked. The
// dialog only collects the choices; the copy-project rows apply them.

#include "app/controls/CGridModel.h"
#include "platform/ui/CDialog.h"

#include <QList>
#include <QString>

struct kestSelectReplaceSettings
{
    enum Action : int
    {
        kNoAction = 0,
        kReplace = 1,
        kAddInFront = 2,
        kAddAtEnd = 3,
    };
    enum CheckAction : int
    {
        kNoCheck = 0,
        kCheck = 1,
        kUncheck = 2,
    };

    bool IgnoreCase = false;
    bool WholeCell = false;
    QString ReplaceText;
    QString SearchText;
    int Action = kNoAction;
    int CheckAction = kNoCheck;
    // Column ids 14 (new name), 15 (new number), 16 (new description).
    QList<ROWCOL> Columns;

    // Whether a cell matches the search text by the two check boxes.
    bool Matches(const QString& cell) const;
};

class kestSelectReplaceDialog : public CDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int IDD = 166;
    enum : int
    {
        kColumns = 1217,
        kSearch = 1479,
        kIgnoreCase = 1485,
        kWholeCell = 1486,
        kAction = 1461,
        kReplacement = 1478,
        kReplacementLabel = 1513,
        kCheckAction = 1512,
        kOk = 1476,
        kHelp = 1387,
    };
    // The first column id the list offers; entry i is column id kFirstColumn + i.
    static constexpr ROWCOL kFirstColumn = 14;

    explicit kestSelectReplaceDialog(QWidget* parent = nullptr);
    ~kestSelectReplaceDialog() override;

    bool OnInitDialog() override;
    void OnOK() override;
    bool OnHelpInfo() override;

    // Every occurrence of what in text replaced by with, without regard to
    // case: non-overlapping, from left to right, the rest of the text kept
    // as it was. An empty what changes nothing.
    static QString ReplaceNoCase(const QString& text, const QString& what, const QString& with);

    // Given before DoModal; after OK the choices made.
    kestSelectReplaceSettings m_settings;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void updateControls();

    int m_bIgnoreCase = 0;
    int m_bWholeCell = 0;
};
