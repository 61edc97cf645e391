#pragma once
// The sheet's page of the vault's notifications: whether the server sends
// them, for which of fourteen vault events, and the computer whose private
// message queue receives them.

#include "app/kestAdminPageBase.h"

class kestTriggerSettingsPP : public kestAdminPageBase
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplateId = 721;

    kestTriggerSettingsPP();

    // Clearing the flag also forgets an edit of the queue's computer.
    void SetPageModified(bool modified) override;
    bool OnInitDialog() override;
    // Reads the page whole; a failed read leaves it offline.
    void LoadSettings() { LoadPage(); }
    bool SaveSettings();
    void EnableTriggerControls(bool enable);
    void OnBrowseMachine();
    void OnTestQueue();

    // The queue's direct format name on a computer, and back.
    static QString GetQueueMachine(const QString& formatName);
    static QString MakeQueuePath(const QString& machine);

protected:
    bool SavePage() override { return SaveSettings(); }
    void ReadPage() override;

private:
    bool m_queueChanged = false;
    QString m_loadedFormatName;
    bool m_filling = false;
};
