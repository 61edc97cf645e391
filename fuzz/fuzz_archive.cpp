// Every read of the framework archive over arbitrary bytes: values, counts,
// both string forms and tagged objects.
//
// Input: byte 0 is the number of operations, the next bytes choose them, the
// rest is the archive.

#include "platform/CArchive.h"
#include "platform/CException.h"
#include "platform/CMemFile.h"
#include "platform/CObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

class FuzzRow : public CObject
{
    DECLARE_SERIAL(FuzzRow)
public:
    QString m_name;
    qint32 m_value = 0;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsLoading())
            ar >> m_name >> m_value;
    }
};
IMPLEMENT_SERIAL(FuzzRow, 1)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    CRuntimeClass::Register(RUNTIME_CLASS(FuzzRow));
    const size_t opCount = std::min<size_t>(data[0], size - 1);
    const uint8_t* ops = data + 1;
    QByteArray body(reinterpret_cast<const char*>(ops + opCount), qsizetype(size - 1 - opCount));
    CMemFile file(reinterpret_cast<quint8*>(body.data()), size_t(body.size()));
    std::vector<std::unique_ptr<CObject>> owned;
    try {
        CArchive ar(&file, CArchive::load);
        for (size_t i = 0; i < opCount; ++i) {
            quint8 b;
            quint16 w;
            qint32 l;
            qint64 q;
            double d;
            QString s;
            CTime t;
            switch (ops[i] % 9) {
            case 0:
                ar >> b;
                break;
            case 1:
                ar >> w;
                break;
            case 2:
                ar >> l;
                break;
            case 3:
                ar >> q;
                break;
            case 4:
                ar >> d;
                break;
            case 5:
                ar >> s;
                break;
            case 6:
                ar >> t;
                break;
            case 7:
                ar.ReadCount();
                break;
            case 8: {
                // Objects read again come back as the same pointer: own each once.
                CObject* o = ar.ReadObject(RUNTIME_CLASS(FuzzRow));
                bool seen = false;
                for (const auto& p : owned)
                    seen = seen || p.get() == o;
                if (o && !seen)
                    owned.emplace_back(o);
                break;
            }
            }
        }
    } catch (CException* e) {
        e->Delete();
    }
    return 0;
}
