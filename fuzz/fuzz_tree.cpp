// The document tree reader and the reader of the vault answer's contents
// (time, tree, project list, settings) over arbitrary bytes.
//
// Input: byte 0 chooses the reader (even: the tree alone, odd: the vault
// answer, odd with bit 1 set as well: the single-tree answer); the rest is the archive it reads. A tree that is accepted must
// write out and read back to the same bytes, and is then freed.

#include "model/kestProjects.h"
#include "model/kestTreeItem.h"
#include "platform/CArchive.h"
#include "platform/CException.h"
#include "platform/CMemFile.h"
#include "protocol/kestVaultTreeContent.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

QByteArray written(kestTreeItem& root)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        root.SerializeTree(ar);
        ar.Close();
    }
    return QByteArray(reinterpret_cast<const char*>(file.GetBuffer()), qsizetype(file.GetLength()));
}

void readTree(QByteArray bytes, kestTreeItem& root)
{
    CMemFile file(reinterpret_cast<quint8*>(bytes.data()), size_t(bytes.size()));
    CArchive ar(&file, CArchive::load);
    root.SerializeTree(ar);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if ((data[0] & 3) == 3) {
        CMemFile file(reinterpret_cast<quint8*>(body.data()), size_t(body.size()));
        CArchive ar(&file, CArchive::load);
        kestTreeItem root;
        qint32 result = 0;
        kestVaultTreeContent::ReadResultAndTree(ar, result, root);
        kestTreeItem::DeleteTree(&root, false);
        return 0;
    }
    if (data[0] & 1) {
        CMemFile file(reinterpret_cast<quint8*>(body.data()), size_t(body.size()));
        CArchive ar(&file, CArchive::load);
        kestTreeItem root;
        kestProjects first;
        kestVaultTreeContent::Read(ar, root, nullptr, &first);
        kestProjects::DeleteList(first);
        kestTreeItem::DeleteTree(&root, false);
        return 0;
    }

    kestTreeItem root;
    try {
        readTree(body, root);
    } catch (CException* e) {
        e->Delete();
        if (root.m_Child || root.m_Sibling)
            std::abort(); // a refused tree must leave the root alone
        return 0;
    }
    const QByteArray first = written(root);
    kestTreeItem again;
    readTree(first, again);
    if (written(again) != first)
        std::abort();
    kestTreeItem::DeleteTree(&again, false);
    kestTreeItem::DeleteTree(&root, false);
    return 0;
}
