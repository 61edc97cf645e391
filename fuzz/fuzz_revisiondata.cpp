// Reading a project's revision data into documents and revisions. Byte 0
// picks the scheme flags and prefix lengths; the rest is the list, its texts
// separated by line feeds (UTF-8). Data that ends inside an entry is refused
// with no model left; anything read must hold its own counts and links, and
// both selections must run over it.

#include "model/kestRevisionInfo.h"
#include "operations/kestDeleteRev.h"
#include "platform/CException.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    kestRevisionInfo scheme;
    scheme.m_UseSequentialRev = data[0] & 1;
    scheme.m_TrailingRevOptional = (data[0] >> 1) & 1;
    scheme.m_PrimaryScheme = QStringList{QString((data[0] >> 2) & 3, QLatin1Char('A'))};
    scheme.m_PrimarySeparator = (data[0] & 16) ? QStringLiteral(".") : QString();
    const QStringList list = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1))
                                 .split(QLatin1Char('\n'));

    kestDeleteRev model;
    model.SetRevisionScheme(scheme);
    int read = 0;
    try {
        read = model.ParseRevisionData(list);
    } catch (CInvalidArgException* e) {
        e->Delete();
        if (!model.GetDocuments().isEmpty())
            std::abort();
        return 0;
    }
    int revisions = 0;
    int active = 0;
    int restorable = 0;
    for (const kestDeleteDocItem* doc : model.GetDocuments()) {
        for (const kestDeleteRevItem* rev : doc->m_Revisions) {
            if (rev->m_pDoc != doc)
                std::abort();
            ++revisions;
            active += kestDeleteRev::IsInList(*rev, kestDeleteRev::deleteList);
            restorable += kestDeleteRev::IsInList(*rev, kestDeleteRev::restoreList);
        }
    }
    if (revisions != read || active != model.GetActiveCount() || restorable != model.GetRestorableCount())
        std::abort();
    model.SetCriterionText(kestDeleteRev::kPrimaryCountEdit, QStringLiteral("1"));
    model.SetCriterionText(kestDeleteRev::kAgeEdit, QStringLiteral("30"));
    for (const auto which : {kestDeleteRev::deleteList, kestDeleteRev::restoreList}) {
        model.SelectByCriteria(which, true, true);
        model.SelectByCriteria(which, true, false);
        model.SelectAllRevisions(which, false);
    }
    return 0;
}
