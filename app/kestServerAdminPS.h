#pragma once
// The program's main window: a modal sheet of the administration pages,
// with no buttons of its own. The pages save through their own buttons and
// the sheet closes through its window frame.

#include "platform/ui/CPropertySheet.h"

#include <functional>
#include <memory>
#include <vector>

class kestServerAdminPS : public CPropertySheet
{
    Q_OBJECT
public:
    static constexpr int kHelpId = 715;
    static constexpr unsigned int kCaptionStringId = 182;
    static constexpr unsigned int kIconId = 128;

    // Builds every registered page and adds those that have a tab, in tab order.
    explicit kestServerAdminPS(const QString& caption, QWidget* parent = nullptr, int selectPage = 0);
    // Builds the same pages and adds none.
    explicit kestServerAdminPS(unsigned int captionId, QWidget* parent = nullptr, int selectPage = 0);
    ~kestServerAdminPS() override;

    bool OnInitDialog() override;
    bool OnHelpInfo() override;

    // Every page built, shown or not, in building order.
    int GetBuiltPageCount() const { return int(m_ownedPages.size()); }
    CPropertyPage* GetBuiltPage(int index) const;

    // The current page is made active once more, so it loads anew, unless
    // it holds unsaved edits.
    void ShowActivePageAgain();

protected:
    // Choosing a tab tries a lost server again; choosing the shown page's own
    // tab then loads that page anew.
    void OnTabActivation(int index) override;

private:
    void buildPages(bool addThem);

    std::vector<std::unique_ptr<CPropertyPage>> m_ownedPages;
};

// A page's question before its edits are left behind: Yes saves (a failed
// save keeps the page), No drops the edits, Cancel stays. True when the page
// may be left. Nothing is asked when the page holds no edits.
bool AskSaveChanges(QWidget* parent, bool modified, const std::function<bool()>& save,
                    const std::function<void()>& drop);
