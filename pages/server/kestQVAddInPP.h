#pragma once
// The page of the CAD add-in's six settings. The sheet builds it with the
// other pages but gives it no tab: the six values are not part of the global
// settings' transfer, so the page keeps them in the application's cached copy.

#include "pages/server/kestSettingsPage.h"

class kestQVAddInPP : public kestSettingsPage
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplateId = 727;

    kestQVAddInPP();

    bool OnInitDialog() override;
    void LoadSettings() override;
    bool SaveSettings() override;

private:
    // Sets the controls for a mode from the cached values.
    void showMode(int mode, bool fromClick);
    void checkOne(const QList<int>& group, int id);
};
