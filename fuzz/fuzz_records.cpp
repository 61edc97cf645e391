// Every record reader of the vault data model over arbitrary bytes, in both
// the positional value stream and the framework archive.
//
// Input: byte 0 chooses the reader (modulo their number), the rest is the
// stream it reads.

#include "model/kestArrayOfCStringArrays.h"
#include "model/kestCustPropDefsInfo.h"
#include "model/kestStringSet.h"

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

template <typename Record>
StreamReader positional()
{
    return [](XMLStore& store) {
        Record record;
        record.Read(store);
    };
}

const std::vector<StreamReader>& streamReaders()
{
    static const std::vector<StreamReader> readers = {
        positional<kestStringSet>(),
        positional<kestUnusedNonRevManagedDocsInfo>(),
        positional<kestCustPropDefsInfo>(),
    };
    return readers;
}

const std::vector<ArchiveReader>& archiveReaders()
{
    static const std::vector<ArchiveReader> readers = {};
    return readers;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const auto& streams = streamReaders();
    const auto& archives = archiveReaders();
    const size_t choice = data[0] % (streams.size() + archives.size());
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        if (choice < streams.size()) {
            XMLStore store(XMLStore::modeRead);
            store.AttachBytes(body);
            streams[choice](store);
        } else {
            CMemFile file(reinterpret_cast<quint8*>(const_cast<char*>(body.constData())), size_t(body.size()));
            CArchive archive(&file, CArchive::load);
            archives[choice - streams.size()](archive);
        }
    } catch (XMLStoreException* e) {
        XMLStoreException::Delete(e);
    } catch (CException* e) {
        e->Delete();
    }
    return 0;
}
