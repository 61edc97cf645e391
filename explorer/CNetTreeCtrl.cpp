#include "explorer/CNetTreeCtrl.h"

#include "app/ResourceLibrary.h"
#include "platform/ResourceSet.h"

#include <memory>

namespace {

constexpr unsigned int kResourceImages = 102;

// A tree item that owns its resource record.
class NetItem : public QTreeWidgetItem
{
public:
    explicit NetItem(const kestNetResource& record) : QTreeWidgetItem(UserType + 1), m_record(record) {}
    const kestNetResource& Record() const { return m_record; }
    // Levels sort by label without regard to case.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        return text(0).compare(other.text(0), Qt::CaseInsensitive) < 0;
    }

private:
    kestNetResource m_record;
};

} // namespace

void CNetTreeCtrl::PreSubclassWindow()
{
    CWaitTreeCtrl::PreSubclassWindow();
    m_imageList.Create(16, 16, ILC_COLOR16 | ILC_MASK, 0, 0);
    // The dialog's own resource set, whatever the current one is.
    const QString images = ResourceSet::Find(UiUtilResourceRoot(), QStringLiteral("bitmaps"),
                                             QStringLiteral("%1.png").arg(kResourceImages));
    if (!images.isEmpty())
        m_imageList.Add(QPixmap(images), QColor(0, 255, 0));
    for (int image = 0; image < 4; ++image)
        m_icons[image] = m_imageList.ExtractIcon(image);
    QTreeWidget* tree = GetTree();
    tree->setUpdatesEnabled(false);
    InsertWaitItem(nullptr);
    RunPopulate(nullptr);
    if (tree->topLevelItemCount() > 0)
        tree->scrollToItem(tree->topLevelItem(0));
    tree->setUpdatesEnabled(true);
}

const kestNetResource* CNetTreeCtrl::GetRecord(QTreeWidgetItem* item)
{
    return item && item->type() == QTreeWidgetItem::UserType + 1 ? &static_cast<NetItem*>(item)->Record()
                                                                 : nullptr;
}

int CNetTreeCtrl::ImageOf(int displayType)
{
    switch (displayType) {
    case RESOURCEDISPLAYTYPE_DOMAIN:
    case RESOURCEDISPLAYTYPE_GROUP:
        return 2;
    case RESOURCEDISPLAYTYPE_SERVER:
        return 3;
    case RESOURCEDISPLAYTYPE_NETWORK:
        return 1;
    default:
        return 0;
    }
}

QString CNetTreeCtrl::LabelOf(const QString& remoteName)
{
    if (!remoteName.startsWith(QLatin1String("\\\\")) && !remoteName.startsWith(QLatin1String("//")))
        return remoteName;
    // The text after the last separator of either kind.
    qsizetype last = remoteName.size();
    while (last > 0 && remoteName[last - 1] != u'/' && remoteName[last - 1] != u'\\')
        --last;
    return remoteName.sliced(last);
}

QString CNetTreeCtrl::GetServerName(QTreeWidgetItem* item)
{
    const kestNetResource* record = GetRecord(item);
    if (!record || record->displayType != RESOURCEDISPLAYTYPE_SERVER)
        return QString();
    return LabelOf(record->remoteName).trimmed();
}

QTreeWidgetItem* CNetTreeCtrl::MakeResourceItem(const kestNetResource& resource) const
{
    auto* item = new NetItem(resource);
    item->setText(0, LabelOf(resource.remoteName));
    item->setIcon(0, m_icons[ImageOf(resource.displayType)]);
    // Servers end the tree: only other containers have children.
    const bool container =
        (resource.usage & RESOURCEUSAGE_CONTAINER) && resource.displayType != RESOURCEDISPLAYTYPE_SERVER;
    item->setChildIndicatorPolicy(container ? QTreeWidgetItem::ShowIndicator
                                            : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return item;
}

void CNetTreeCtrl::InsertResource(const kestNetResource& resource, QTreeWidgetItem* parent)
{
    QTreeWidgetItem* item = MakeResourceItem(resource);
    if (parent)
        parent->addChild(item);
    else
        GetTree()->addTopLevelItem(item);
}

int CNetTreeCtrl::PopulateItem(QTreeWidgetItem* item)
{
    const kestNetResource* parentRecord = GetRecord(item);
    auto parent = parentRecord ? std::make_shared<kestNetResource>(*parentRecord) : nullptr;
    auto found = std::make_shared<QList<kestNetResource>>();
    auto note = std::make_shared<QString>();
    std::shared_ptr<kestNetworkEnumerator> enumerator = GetNetworkEnumerator();
    const auto enumerate = [enumerator, parent, found, note] {
        *found = enumerator->Enumerate(parent.get(), note.get());
    };
    // A level of this machine's own is read at once: a worker and its wait
    // would cost more than the reading.
    bool answered = true;
    if (enumerator->IsLocalLevel(parent.get()))
        enumerate();
    else
        answered = WaitFor(enumerate);
    if (!answered || !GetTree())
        return 1;
    // The level goes into the tree in one insertion: one by one, the view
    // would move its rows again for every computer.
    QList<QTreeWidgetItem*> items;
    items.reserve(found->size());
    for (const kestNetResource& resource : std::as_const(*found))
        items << MakeResourceItem(resource);
    if (item)
        item->addChildren(items);
    else
        GetTree()->addTopLevelItems(items);
    if (item)
        item->sortChildren(0, Qt::AscendingOrder);
    else
        GetTree()->sortItems(0, Qt::AscendingOrder);
    // A note tells why a level is empty, or what it leaves out; it follows
    // the level's items.
    if (!note->isEmpty()) {
        auto* said = new QTreeWidgetItem(QStringList(*note));
        said->setFlags(Qt::ItemIsEnabled);
        // A narrow dialog cuts a long note; the pointer shows it whole.
        said->setToolTip(0, *note);
        if (item)
            item->addChild(said);
        else
            GetTree()->addTopLevelItem(said);
    }
    return 1;
}
