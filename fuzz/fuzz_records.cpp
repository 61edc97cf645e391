// Every record reader of the vault data model over arbitrary bytes, in both
// the positional value stream and the framework archive.
//
// Input: byte 0 chooses the reader: its high bit the form (0 positional,
// 1 archive), its low bits the reader of that form (modulo their number);
// the rest is the stream it reads.

#include "model/kestArrayOfCStringArrays.h"
#include "model/kestCatalogStatus.h"
#include "model/kestCustPropDefsInfo.h"
#include "model/kestDeleteRevInfo.h"
#include "model/kestGlobalSettings.h"
#include "model/kestNotificationInfo.h"
#include "model/kestProjectInfo.h"
#include "model/kestProjects.h"
#include "model/kestRevisionInfo.h"
#include "model/kestServerInfo.h"
#include "model/kestStringSet.h"
#include "model/kestUserInfo.h"
#include "model/kestVaultRepairInfo.h"
#include "model/kestVaultStartupInfo.h"
#include "model/kestVaultStatusInfo.h"

#include "platform/CArchive.h"
#include "platform/CException.h"
#include "platform/CMemFile.h"
#include "protocol/XMLStore.h"
#include "protocol/XMLStoreException.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace {

using StreamReader = std::function<void(XMLStore&)>;
using ArchiveReader = std::function<void(CArchive&)>;

// Builds a reader that default-constructs Record and lets its own Serialize pull fields from the
// archive. Any exception that Serialize throws passes through the lambda to the catch blocks in
// LLVMFuzzerTestOneInput.
template <typename Record> ArchiveReader serialized()
{
    return [](CArchive& ar) {
        Record record;
        record.Serialize(ar);
    };
}

// The same for the positional form: a fresh Record reads itself from the store through Read, and
// its exceptions are left to the caller.
template <typename Record> StreamReader positional()
{
    return [](XMLStore& store) {
        Record record;
        record.Read(store);
    };
}

const std::vector<StreamReader>& streamReaders()
{
    // Built once, on the first call, and kept for the whole run. The order fixes which selector
    // reaches which reader, so inserting an entry moves every later one. For example, byte 0 =
    // 0x0B gives index 11, and 11 % 10 = 1 picks kestUnusedNonRevManagedDocsInfo.
    static const std::vector<StreamReader> readers = {
        positional<kestStringSet>(),          positional<kestUnusedNonRevManagedDocsInfo>(),
        positional<kestCustPropDefsInfo>(),   positional<kestGlobalSettings>(),
        positional<kestRevisionInfo>(),       positional<kestRevSchemeInfo>(),
        positional<kestArrayValidStatuses>(), positional<kestVaultStatusInfo>(),
        positional<kestUserInfo>(),           positional<kestNotificationInfo>(),
    };
    return readers;
}

const std::vector<ArchiveReader>& archiveReaders()
{
    // Nine readers. The positions are fixed by their order here, as in the positional table.
    static const std::vector<ArchiveReader> readers = {
        serialized<kestGlobalSettings>(),
        serialized<kestProjectInfo>(),
        [](CArchive& ar) {
            // The project list is not read through Serialize: ReceiveList fills a root node, and
            // DeleteList then frees what it built.
            kestProjects root;
            kestProjects::ReceiveList(ar, root);
            kestProjects::DeleteList(root);
        },
        serialized<kestRevisionInfo>(),
        serialized<kestDeleteRevInfo>(),
        serialized<kestServerInfo>(),
        serialized<kestVaultRepairInfo>(),
        serialized<kestVaultStartupInfo>(),
        serialized<kestCatalogStatus>(),
    };
    return readers;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // For example, byte 0 = 0x85 sets the high bit, so the archive form is used. The index is 5,
    // and 5 % 9 = 5 picks kestServerInfo.
    const bool archiveForm = data[0] & 0x80;
    const size_t index = data[0] & 0x7F;
    // A writable copy, because CMemFile takes a non-const pointer. It is declared before the try,
    // so it outlives both the file and the archive.
    QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        if (!archiveForm) {
            const auto& readers = streamReaders();
            XMLStore store(XMLStore::modeRead);
            store.AttachBytes(body);
            readers[index % readers.size()](store);
        } else {
            const auto& readers = archiveReaders();
            CMemFile file(reinterpret_cast<quint8*>(body.data()), size_t(body.size()));
            CArchive archive(&file, CArchive::load);
            readers[index % readers.size()](archive);
        }
    } catch (XMLStoreException* e) {
        XMLStoreException::Delete(e);
    } catch (CException* e) {
        e->Delete();
    }
    return 0;
}
