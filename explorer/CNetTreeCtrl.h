#pragma once
// The tree of the network browse dialog: ways of finding computers at the
// top, the computers below. Each item owns a copy of its resource.

#include "explorer/CWaitTreeCtrl.h"
#include "explorer/kestNetworkEnumerator.h"
#include "platform/ui/CImageList.h"

class CNetTreeCtrl : public CWaitTreeCtrl
{
public:
    void PreSubclassWindow() override;
    int PopulateItem(QTreeWidgetItem* item) override;

    // The computer name of a server item; empty for any other item.
    static QString GetServerName(QTreeWidgetItem* item);
    static const kestNetResource* GetRecord(QTreeWidgetItem* item);
    // The image of a resource by its display type.
    static int ImageOf(int displayType);
    // A remote name as a label: what follows the last separator of a "\\host" or "//host" name.
    static QString LabelOf(const QString& remoteName);

    void InsertResource(const kestNetResource& resource, QTreeWidgetItem* parent);
    // The item of a resource, not yet in the tree.
    QTreeWidgetItem* MakeResourceItem(const kestNetResource& resource) const;

private:
    CImageList m_imageList;
    // The list's four images as icons, made once: a level of many
    // computers shares them.
    QIcon m_icons[4];
};
