#pragma once
// The revision scheme page: up to three levels (primary, secondary,
// tertiary), each a range of equal-form values or a list of values, the
// separators between them, the working-copy text and two options. Fields in
// effect are highlighted while the administrator edits; the scheme is
// checked strictly before it is sent.

#include "app/kestAdminPageBase.h"

#include <QString>
#include <QStringList>

class kestRevisionInfo;

class kestRevisionSchemePP : public kestAdminPageBase
{
    Q_OBJECT
public:
    static constexpr unsigned int IDD = 718;
    // The background of a field in effect, and of every other field.
    static constexpr unsigned int kHighlightRgb = 0xFF8080;
    static constexpr unsigned int kPlainRgb = 0xFFFFFF;
    // Texts of refused values and of fields in effect.
    static constexpr unsigned int kRefusedText = 8207;
    static constexpr unsigned int kRangeText = 8211;
    static constexpr unsigned int kInEffectText = 8212;
    static constexpr unsigned int kLevelNames[3] = {8208, 8209, 8210};

    enum Level
    {
        Primary = 0,
        Secondary = 1,
        Tertiary = 2,
    };

    kestRevisionSchemePP();

    bool OnInitDialog() override;

    // Reads the page whole; a failed read leaves it offline.
    void LoadRevisionScheme() { LoadPage(); }
    bool SaveRevisionScheme();

    void UpdatePrimary() { updateLevel(Primary); }
    void UpdateSecondary() { updateLevel(Secondary); }
    void UpdateTertiary() { updateLevel(Tertiary); }

    // Page state the tests read.
    bool IsLevelInUse(int level) const { return m_bInUse[level]; }
    bool IsHighlighted(int id) const;
    bool IsLoading() const { return m_bLoading; }

protected:
    bool SavePage() override { return SaveRevisionScheme(); }
    void ReadPage() override;

private:
    // Control ids of the template.
    enum : int
    {
        kWorkingCopy = 1038,
        kPrimarySeparator = 1032,
        kSecondarySeparator = 1035,
        kTrailingOptional = 1047,
        kSequential = 1052,
        kSave = 1042,
        kAdminName = 1236,
    };
    // One level's controls and the messages of its checks.
    struct LevelControls
    {
        int range;
        int list;
        int start;
        int end;
        int values;
        unsigned int emptyRange;
        unsigned int emptyList;
        unsigned int noChoice;
        // The text whose colour follows this level being in use.
        int dependentText;
    };
    static const LevelControls kLevels[3];

    void updateLevel(int level);
    void recolourText(int level);
    void setHighlighted(int id, bool on);
    QString text(int id) const;
    void setText(int id, const QString& value);
    // A change notification of a level's fields.
    void onLevelChanged(int level);
    // The range or list option clicked: it is set and its partner cleared.
    void onOption(int level, bool range);
    void onExclusiveOption(int clicked, int other);

    // Fill scheme from the level's fields; false after the failure was shown.
    bool checkRange(int level, QStringList& scheme);
    bool checkList(int level, const QString& workingCopy, QStringList& scheme);
    bool checkLevel(int level, QStringList& scheme, qint32& type, const QString& workingCopy);
    // A working-copy or separator text free of the forbidden characters.
    bool checkText(int id, const QString& value);
    bool fail(unsigned int stringId, int focusId = 0);
    // A refused value: the message and the field's tooltip name the level,
    // the value and the rule it breaks.
    bool refuse(int level, unsigned int ruleId, int focusId, const QString& value);

    bool m_bLoading = false;
    bool m_bInUse[3] = {false, false, false};
    QString m_strAdminName;
};
